# Values expand when used, so a value may name variables defined after it.
NAME = $(FIRST)-$(SECOND)
FIRST = one
SECOND = $(ZVT_TEST_VALUE)
PROG = tool$(EXE)

show : # a comment after a rule
    @echo $(NAME) $(PROG) $$HOME $(UNDEFINED_THING)end "two  blanks" a#b
