#!/bin/sh
# Plays every SVF fixture that the player accepts through openocd's dummy adapter (Debian's openocd), as a
# check that the fixtures are SVF as openocd reads it. openocd does not play PIO statements, so they are
# left out of its copy; TDO checks cannot hold on a dummy adapter, so comparison errors are ignored.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in *.svf; do
  grep -v '^PIO' "$f" > "$tmp/$f"
  out=$(openocd -c "adapter driver dummy" -c "jtag newtap dut tap -irlen 8" -c init \
    -c "svf -quiet -ignore_error $tmp/$f" -c shutdown 2>&1) || true
  if echo "$out" | grep -q "svf file programmed failed"; then
    echo "$f: openocd refuses it"; echo "$out" | grep -E "^Error" ; exit 1
  fi
  echo "$f: ok"
done
