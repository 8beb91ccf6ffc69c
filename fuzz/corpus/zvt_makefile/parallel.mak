all : a b

a :
    sh -c "echo a1; sleep 0.2; echo a2; sleep 0.2; echo a3"
b :
    sh -c "sleep 0.1; echo b1; sleep 0.2; echo b2; sleep 0.2; echo b3"
