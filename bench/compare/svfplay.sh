#!/usr/bin/env bash
# Times qhost playing a 32 Mbit SVF file (8192 data shifts of 4096 bits, a few run tests) into one simulated
# device against openocd playing it through its dummy adapter. Target: no slower than openocd.
#   bench/compare/svfplay.sh [QHOST]
# QHOST defaults to build/host/qhost of this checkout; RUNS (default 5) sets how often each is timed. Needs
# hyperfine, openocd and python3; installs what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
qhost="$(realpath "${1:-$root/build/host/qhost}")"
runs="${RUNS:-5}"
[ -x "$qhost" ] || { echo "no qhost at $qhost (build first)" >&2; exit 1; }

"$root/scripts/install-deps" hyperfine openocd python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" QUILLMARK_REGISTRY="$work/home/registry"
mkdir -p "$HOME"

python3 - "$work/big.svf" <<'PY'
import os, sys
with open(sys.argv[1], "w") as f:
    f.write("! 32 Mbit into one device\nTRST OFF;\nENDIR IDLE;\nENDDR IDLE;\nSTATE RESET;\nSIR 8 TDI (C0);\n")
    for i in range(8192):
        f.write("SDR 4096 TDI (%s);\n" % os.urandom(512).hex().upper())
        if i % 2048 == 2047:
            f.write("RUNTEST 100 TCK;\n")
PY
cat > "$work/dut.chain" <<'CHAIN'
[Device]
Name=DUT
IdCode=00000001
IRLength=8
CHAIN

"$qhost" jtag --chain "$work/dut.chain" play "$work/big.svf" | grep -qx "Bits: 33554440"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n qhost "$qhost jtag --chain $work/dut.chain play $work/big.svf" \
  -n openocd "openocd -c 'adapter driver dummy' -c 'jtag newtap dut tap -irlen 8' -c init -c 'svf -quiet $work/big.svf' -c shutdown"

python3 - "$work/times.json" <<'PY'
import json, sys
times = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = times["openocd"] / times["qhost"]
print(f"qhost is {ratio:.2f}x the speed of openocd's dummy adapter")
print("target (no slower):", "met" if ratio >= 1 else "NOT met")
sys.exit(0 if ratio >= 1 else 1)
PY
