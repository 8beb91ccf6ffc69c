all : made.txt

made.txt :
    echo making
    touch made.txt
