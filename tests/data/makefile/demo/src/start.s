    .text
    .globl boot
boot:
    ret
