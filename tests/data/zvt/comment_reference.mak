all : # the comment may say $(ANYTHING
    echo made
