all : $(OOPS
