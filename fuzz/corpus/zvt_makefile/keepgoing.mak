all : one two three

one :
    false
    touch never

two : one
    touch $@

three :
    touch $@

ignore :
    -false
    touch ignored
