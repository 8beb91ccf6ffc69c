LOOP = a $(LOOP)

all :
    echo $(LOOP)
