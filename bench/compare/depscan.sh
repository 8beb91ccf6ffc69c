#!/usr/bin/env bash
# Times our include scanning and makefile writing against gcc -MM, makedepend and reading every file once
# (cat, the floor), on one generated tree of C sources and headers with nested quoted includes and include
# guards, and checks that our include edges are gcc's, every one of them.
#   bench/compare/depscan.sh [DRIVER] [SOURCES] [HEADERS]
# DRIVER defaults to build/bench/depscan_driver of this checkout, SOURCES to 2000, HEADERS to 5000 (a
# multiple of 100). makedepend cannot take the whole tree ("out of space: increase MAXFILES"): it is timed
# against us on the first SUBSET (default 300) sources. RUNS (default 10) and GCC_RUNS (default 2) set how
# often each command is timed. Needs hyperfine, gcc, makedepend (xutils-dev) and python3; installs what is
# missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
driver="$(realpath "${1:-$root/build/bench/depscan_driver}")"
sources="${2:-2000}"
headers="${3:-5000}"
subset="${SUBSET:-300}"
product="$root/examples/product"
[ -x "$driver" ] || { echo "no driver at $driver (build first)" >&2; exit 1; }

"$root/scripts/install-deps" hyperfine gcc xutils-dev python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
# The driver's per-user state (registry, script cache) stays in the work folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
export XDG_RUNTIME_DIR="$work/home/run" QUILLMARK_REGISTRY="$work/home/registry"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"

# The tree: HEADERS headers in folders of 100 (include/gNN/hNNNN.h), each folder in four levels (4, 12, 36
# and 48 headers); a header includes three of the next level beside it, and the second level also one
# header of the next folder through "../gMM/". Every header has its guard, forty register definitions and
# some code, as a device header would. Each source includes four first-level headers of two neighbouring
# folders (forty sources per folder) through the include folder, and one system header.
python3 - "$tree" "$sources" "$headers" <<'PY'
import os, sys
tree, nsrc, nhdr = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
groups = nhdr // 100
levels = [4, 12, 36, 48]
starts = [0, 4, 16, 52]

def name(g, i):
    return f"h{g * 100 + i:04d}.h"

for g in range(groups):
    folder = f"{tree}/include/g{g:02d}"
    os.makedirs(folder, exist_ok=True)
    for level in range(4):
        for j in range(levels[level]):
            i = starts[level] + j
            guard = f"H{g * 100 + i:04d}_H"
            lines = [f"#ifndef {guard}", f"#define {guard}", ""]
            if level < 3:
                for t in range(3):
                    k = starts[level + 1] + (j * 3 + t) % levels[level + 1]
                    lines.append(f'#include "{name(g, k)}"')
                if level == 1:
                    other = (g + 1) % groups
                    k = starts[2] + (j * 5) % levels[2]
                    lines.append(f'#include "../g{other:02d}/{name(other, k)}"')
            lines.append("")
            for f in range(40):
                lines.append(f"#define R{g * 100 + i:04d}_{f:02d} (0x{(g * 100 + i) * 64 + f:08x}UL) /* register {f} */")
            lines.append("")
            for f in range(12):
                lines.append(f"static inline int f{g}_{i}_{f}(int x) {{ return x * {f + 1} + {i}; }}")
            lines += ["", f"#endif /* {guard} */", ""]
            with open(f"{folder}/{name(g, i)}", "w") as out:
                out.write("\n".join(lines))

os.makedirs(f"{tree}/src", exist_ok=True)
for s in range(nsrc):
    g1 = (s // 40) % groups
    g2 = (g1 + 1) % groups
    lines = ["#include <stddef.h>"]
    for g, j in ((g1, s % 4), (g1, (s + 1) % 4), (g2, (s + 2) % 4), (g2, (s + 3) % 4)):
        lines.append(f'#include "g{g:02d}/{name(g, j)}"')
    lines.append("")
    for f in range(20):
        lines.append(f"int s{s}_{f}(int x) {{ return x + {f}; }}")
    with open(f"{tree}/src/s{s:04d}.c", "w") as out:
        out.write("\n".join(lines) + "\n")
PY

cd "$tree"
ls src/*.c | sort | head -n "$subset" > "$work/subset.txt"
ours="$driver $product $tree $sources"
ours_subset="$driver $product $tree $subset"
gcc_mm="sh -c 'gcc -MM -Iinclude src/*.c > /dev/null'"
floor="sh -c 'cat src/*.c include/*/*.h > /dev/null'"
# makedepend warns of the system header it does not find and then exits with 1: timed whatever its exit code,
# once it has shown that it takes the whole subset.
mkdep="sh -c 'makedepend -f- -Iinclude -- \$(cat $work/subset.txt) > /dev/null 2>&1; true'"
done_by_makedepend=$(makedepend -f- -Iinclude -- $(cat "$work/subset.txt") 2>/dev/null | grep -o '^src/s[0-9]*\.o:' | sort -u | wc -l)
[ "$done_by_makedepend" -eq "$subset" ] || { echo "makedepend made $done_by_makedepend of $subset sources" >&2; exit 1; }

echo "== $sources sources, $headers headers: ours, gcc -MM, cat"
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-json "$work/ours.json" -n ours "$ours" -n cat "$floor"
hyperfine --warmup 1 --runs "${GCC_RUNS:-2}" --export-json "$work/gcc.json" -n "gcc -MM" "$gcc_mm"
echo "== the first $subset sources: ours, makedepend"
hyperfine --warmup 1 --runs "${RUNS:-10}" --export-json "$work/subset.json" -n ours "$ours_subset" \
  -n makedepend "$mkdep"

# Every include edge, ours against gcc's: the makefile's prerequisites of each object against gcc -MM's.
makefile="$($driver "$product" "$tree" "$sources")"
gcc -MM -Iinclude src/*.c > "$work/gcc.d"
python3 - "$makefile" "$work/gcc.d" "$work" "$subset" <<'PY'
import json, os, re, sys
makefile, gccdeps, work, subset = sys.argv[1:5]

ours = {}
for line in open(makefile):
    m = re.match(r"^\$\(OUTDIR\)/(s\d+)\.o : ?(.*)$", line.rstrip("\r\n"))
    if m:
        ours.setdefault(m.group(1), []).extend(m.group(2).split())
gcc = {}
text = open(gccdeps).read().replace("\\\n", " ")
for line in text.splitlines():
    if ":" in line:
        target, deps = line.split(":", 1)
        gcc[target.strip()[:-2]] = deps.split()

def edges(table):
    return {(src, os.path.normpath(d)) for src, deps in table.items() for d in deps[1:]}

mine, theirs = edges(ours), edges(gcc)
print(f"== include edges: ours {len(mine)}, gcc {len(theirs)}, sources {len(ours)}/{len(gcc)}")
if mine != theirs:
    for e in sorted(mine - theirs)[:10]: print("  only ours:", e)
    for e in sorted(theirs - mine)[:10]: print("  only gcc: ", e)
    sys.exit("include edges differ")
print("   every edge equal")

def mean(file, name):
    for r in json.load(open(f"{work}/{file}"))["results"]:
        if r["command"] == name: return r["mean"]
o, c, g = mean("ours.json", "ours"), mean("ours.json", "cat"), mean("gcc.json", "gcc -MM")
os_, md = mean("subset.json", "ours"), mean("subset.json", "makedepend")
print(f"== ratios: gcc -MM / ours = {g / o:.1f} (target >= 10); ours / cat = {o / c:.2f} (target <= 5); "
      f"makedepend / ours on the first {subset} sources = {md / os_:.1f} (target > 1)")
PY
