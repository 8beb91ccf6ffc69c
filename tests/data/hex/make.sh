#!/bin/sh
# Makes the HEX fixtures once with the peers (srecord and binutils from Debian). The data are short texts,
# so that the tests state the expected bytes by hand.
set -e
cd "$(dirname "$0")"
printf 'LOWPART!' > low.bin
printf 'HIGHPART' > high.bin
# objcopy writes addresses below 1 MiB with extended segment records (type 02).
objcopy -I binary -O ihex --change-addresses 0x12340 high.bin objcopy_segment.hex
# srec_cat writes extended linear records (type 04) above 64 KiB.
srec_cat low.bin -binary -offset 0x100 high.bin -binary -offset 0x20010 -o srec_linear.hex -intel
# Records of 255 data bytes (more than the 122 a 255-character line would hold).
awk 'BEGIN { for (i = 0; i < 600; i++) printf "%c", 65 + i % 26 }' > alphabet.bin
srec_cat alphabet.bin -binary -offset 0x10000 -o srec_255.hex -intel -Output_Block_Size 255
rm -f low.bin high.bin alphabet.bin
