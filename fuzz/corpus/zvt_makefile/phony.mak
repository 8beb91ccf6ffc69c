# "all" and "force" are phony: no file, no commands.
all : built.txt

built.txt :
    touch $@

stamp : force
    touch stamp

force :

clean :
	$(exist built.txt del built.txt)
	$(exist missing.txt del missing.txt)
