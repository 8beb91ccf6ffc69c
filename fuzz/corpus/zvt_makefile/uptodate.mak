# A chain: app needs out/main.o, which needs main.c and main.h.
OUT = out

app : $(OUT)/main.o
    touch $@

$(OUT)/main.o : main.c main.h
    touch $@
