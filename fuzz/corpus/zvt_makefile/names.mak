OUT = out dir

"$(OUT)/a b.o" : "src/my $x.c" cost$.h
    mkdir "$(OUT)"
    cp $< $@
