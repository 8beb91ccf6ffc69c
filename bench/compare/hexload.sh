#!/usr/bin/env bash
# Times qhost's HEX loading (size pass, load, writing the bytes) against srec_cat and objcopy converting the
# same file to binary: 16 MiB of random data written as Intel HEX by srec_cat. All three outputs must equal
# the data. Target: at least five times srec_cat's speed.
#   bench/compare/hexload.sh [QHOST]
# QHOST defaults to build/host/qhost of this checkout; RUNS (default 10) sets how often each is timed. Needs
# hyperfine, srecord, binutils and python3; installs what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
qhost="$(realpath "${1:-$root/build/host/qhost}")"
runs="${RUNS:-10}"
[ -x "$qhost" ] || { echo "no qhost at $qhost (build first)" >&2; exit 1; }

"$root/scripts/install-deps" hyperfine srecord binutils python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" QUILLMARK_REGISTRY="$work/home/registry"
mkdir -p "$HOME"

head -c $((16 * 1024 * 1024)) /dev/urandom > "$work/data.bin"
srec_cat "$work/data.bin" -binary -o "$work/data.hex" -intel

"$qhost" jtag load "$work/data.hex" --out "$work/ours.bin" > /dev/null
srec_cat "$work/data.hex" -intel -o "$work/srec.bin" -binary
objcopy -I ihex -O binary "$work/data.hex" "$work/objcopy.bin"
for f in ours srec objcopy; do
  cmp "$work/data.bin" "$work/$f.bin" || { echo "$f.bin differs from the data" >&2; exit 1; }
done

hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n qhost "$qhost jtag load $work/data.hex --out $work/ours.bin" \
  -n srec_cat "srec_cat $work/data.hex -intel -o $work/srec.bin -binary" \
  -n objcopy "objcopy -I ihex -O binary $work/data.hex $work/objcopy.bin"

python3 - "$work/times.json" <<'PY'
import json, sys
times = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ours = times["qhost"]
for peer in ("srec_cat", "objcopy"):
    print(f"qhost is {times[peer] / ours:.2f}x the speed of {peer}")
ratio = times["srec_cat"] / ours
print("target (>= 5x srec_cat):", "met" if ratio >= 5 else "NOT met")
sys.exit(0 if ratio >= 5 else 1)
PY
