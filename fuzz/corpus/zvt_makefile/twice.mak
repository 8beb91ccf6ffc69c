x :
    echo first
x :
    echo second
