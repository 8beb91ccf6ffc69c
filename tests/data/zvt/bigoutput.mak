all : a b

a :
    sh -c "yes aaaa | head -n 50000"
b :
    sh -c "yes bbbb | head -n 50000"
