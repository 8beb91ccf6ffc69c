#!/usr/bin/env bash
# Times zvt against GNU make and ninja on one generated graph: COUNT-1 objects, each made from its own
# source, and one link that needs them all (COUNT targets; every command is `touch`). In one run it times
# the full build of each tool at -j8 and then the no-op build of each, and prints zvt's times as ratios.
#   bench/compare/make.sh [ZVT] [COUNT]
# ZVT defaults to build/tools/zvt/zvt of this checkout, COUNT to 10000. FULL_RUNS (default 3) and NOOP_RUNS
# (default 20) set how often each build is timed. Needs hyperfine, ninja, GNU make and python3; installs
# what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
zvt="$(realpath "${1:-$root/build/tools/zvt/zvt}")"
count="${2:-10000}"
[ -x "$zvt" ] || { echo "no zvt at $zvt (build first)" >&2; exit 1; }

"$root/scripts/install-deps" hyperfine ninja-build make python3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
objects=$((count - 1))

# Sources are shared; each tool builds into its own folder.
mkdir -p "$work/src" "$work/zvt/out" "$work/make/out" "$work/ninja/out"
(cd "$work/src" && seq 1 "$objects" | sed 's/$/.c/' | xargs touch)

python3 - "$work" "$objects" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
objs = [f"$(OUTDIR)/{i}.o" for i in range(1, n + 1)]

# zvt: the form the toolchain writes, variables, blank-indented commands and the link line wrapped at 70.
z = ["# This makefile has been generated", "", "OUTDIR         = out", "SRCDIR         = ../src", "",
     "all : $(OUTDIR)/app", ""]
for i in range(1, n + 1):
    z += [f"$(OUTDIR)/{i}.o : $(SRCDIR)/{i}.c", "    touch $@", ""]
line = "$(OUTDIR)/app :"
for o in objs:
    if len(line) > 70:
        z.append(line)
        line = "$(OUTDIR)/app :"
    line += " " + o
z += [line, "    touch $@", ""]
open(f"{work}/zvt/Makefile", "w").write("\n".join(z))

g = ["OUTDIR = out", "SRCDIR = ../src", "", "all: $(OUTDIR)/app", ".PHONY: all", ""]
for i in range(1, n + 1):
    g += [f"$(OUTDIR)/{i}.o: $(SRCDIR)/{i}.c", "\ttouch $@", ""]
g += ["$(OUTDIR)/app: " + " ".join(objs), "\ttouch $@", ""]
open(f"{work}/make/Makefile", "w").write("\n".join(g))

b = ["rule touch", "  command = touch $out", ""]
for i in range(1, n + 1):
    b.append(f"build out/{i}.o: touch ../src/{i}.c")
b += ["build out/app: touch " + " ".join(f"out/{i}.o" for i in range(1, n + 1)), "default out/app", ""]
open(f"{work}/ninja/build.ninja", "w").write("\n".join(b))
PY

clean='rm -rf {t}/out {t}/.ninja_log {t}/.ninja_deps && mkdir {t}/out'
zcmd="$zvt -G $work/zvt -j8"
mcmd="make -C $work/make -r -j8"
ncmd="ninja -C $work/ninja -j8"

echo "== full build, -j8, $count targets"
hyperfine -N --runs "${FULL_RUNS:-3}" --export-json "$work/full.json" \
  --prepare "sh -c '${clean//\{t\}/$work/zvt}'" -n zvt "$zcmd" \
  --prepare "sh -c '${clean//\{t\}/$work/make}'" -n make "$mcmd" \
  --prepare "sh -c '${clean//\{t\}/$work/ninja}'" -n ninja "$ncmd"

echo "== no-op build, $count targets"
hyperfine -N --warmup 2 --runs "${NOOP_RUNS:-20}" --export-json "$work/noop.json" \
  -n zvt "$zcmd" -n make "$mcmd" -n ninja "$ncmd"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
for kind in ("full", "noop"):
    r = {x["command"]: x["mean"] for x in json.load(open(f"{work}/{kind}.json"))["results"]}
    print(f"{kind:5}: zvt {r['zvt']*1000:8.1f} ms  make {r['make']*1000:8.1f} ms  ninja {r['ninja']*1000:8.1f} ms"
          f"  zvt/ninja {r['zvt']/r['ninja']:.2f}  zvt/make {r['zvt']/r['make']:.2f}")
PY
