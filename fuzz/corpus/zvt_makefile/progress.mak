all : a b c

a :
    touch a
b : a
    touch b
c :
    @touch c
