; vectors first
    include 'vectors.inc'
    INCLUDE "hw.inc"
