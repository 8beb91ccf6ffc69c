all : x

# made on another system
x :
    @echo made
