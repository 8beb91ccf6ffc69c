all :
    echo $(OOPS
