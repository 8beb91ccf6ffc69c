# A double quote in a name: inside double quotes "" stands for one.
"out/a""b.o" : "src/q""uote.c" "inc/h""1.h"
    cp $< $@
    echo $^
