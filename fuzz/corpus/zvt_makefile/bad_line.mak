all : x

this line is neither
