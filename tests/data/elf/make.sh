#!/bin/sh
# Makes the ELF fixtures once (arm-none-eabi-gcc and binutils from Debian); the expected values in the tests
# come from `readelf -S` and `objcopy -O binary -j .text` of these files.
set -e
cd "$(dirname "$0")"
arm-none-eabi-gcc -mbig-endian -nostdlib -O2 -Wl,-Ttext=0x1000 -Wl,-e,main -o prog_be.elf prog.c
arm-none-eabi-gcc -mbig-endian -nostdlib -O2 -c -o prog_be.o prog.c
arm-none-eabi-gcc -nostdlib -O2 -Wl,-Ttext=0x1000 -Wl,-e,main -o prog_le.elf prog.c
arm-none-eabi-objcopy -O binary -j .text prog_be.elf prog_be.text.bin
