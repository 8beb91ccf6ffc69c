all :
    hello.exe
    nosuchprogram
