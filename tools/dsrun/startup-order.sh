#!/usr/bin/env bash
# Writes tools/dsrun/startup.order: the functions an empty script runs (the start: registration, compiling,
# the first call), then those the corpus scripts add, then the data an empty script reads or writes, one
# mangled name a line. dsrun is linked in this order, so that a start touches a few hundred kilobytes of
# code and a few pages of data instead of pages spread over the whole binary. Names that no longer exist are
# skipped by the linker; run this again after large changes.
# Usage: tools/dsrun/startup-order.sh [BUILD_DIR]   (default: build; needs valgrind and python3)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dsrun="${1:-$root/build}/tools/dsrun/dsrun"
[ -x "$dsrun" ] || { echo "dsrun not built: $dsrun" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
: >"$work/empty.pas"
dsrun="$(cd "$(dirname "$dsrun")" && pwd)/$(basename "$dsrun")"
cd "$work"  # the corpus scripts write files of their own beside them
# the functions of one run, in the order callgrind first names them
run() {
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/cg" "$dsrun" "$1" >/dev/null 2>&1 || true
  grep -oE '^c?fn=\([0-9]+\) .*' "$work/cg" | sed -E 's/^c?fn=\([0-9]+\) //'
}
{
  run "$work/empty.pas"
  for s in "$root"/tests/data/scripts/*.pas; do run "$s"; done
} | awk '!seen[$0]++' >"$work/all"
# only the program's own functions (not the shared libraries')
nm --defined-only "$dsrun" | awk '$2 ~ /^[tTwW]$/ {print $3}' | sort -u >"$work/own"
awk 'NR == FNR {own[$0] = 1; next} own[$0]' "$work/own" "$work/all" >"$work/order"
# the data: every address an empty script's run reads or writes, named by the symbol that holds it
valgrind --tool=lackey --trace-mem=yes --log-file="$work/trace" "$dsrun" "$work/empty.pas" >/dev/null 2>&1 || true
nm -S --defined-only "$dsrun" >"$work/symbols"
python3 - "$work/trace" "$work/symbols" >>"$work/order" <<'PY'
import bisect, sys
symbols = []
for line in open(sys.argv[2]):
    f = line.split()
    if len(f) == 4 and f[2] in "bBdDrRvV" and int(f[1], 16) > 0:
        symbols.append((int(f[0], 16), int(f[1], 16), f[3]))
symbols.sort()
starts = [s[0] for s in symbols]
seen = []
named = set()
for line in open(sys.argv[1]):
    if line[:2] not in (" L", " S", " M"):
        continue
    a = int(line[3:].split(",")[0], 16)
    i = bisect.bisect_right(starts, a) - 1
    if i >= 0 and a < symbols[i][0] + symbols[i][1] and symbols[i][2] not in named:
        named.add(symbols[i][2])
        seen.append(symbols[i][2])
print("\n".join(seen))
PY
mv "$work/order" "$root/tools/dsrun/startup.order"
wc -l <"$root/tools/dsrun/startup.order"
