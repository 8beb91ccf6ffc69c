# a command before any rule
    touch x
