#!/usr/bin/env bash
# Times the main job on a generated project against ninja and GNU make running the same command lines.
#   bench/compare/project.sh [N]
# The project has N C sources (default 2000) in 20 folders; each source includes its folder's header,
# which includes a common one. In one run it times, through qhost, the first build, a no-op build and a
# build after touching one folder header; then the same three with ninja and with GNU make over build
# files that run exactly the command lines of our makefile (as `zvt -n` lists them, Sollent and the
# compiler driver included), and once more with ninja running plain `gcc -c` with the same flags. It
# prints each time and the ratios, and what one Sollent call costs inside qhost's build and without a
# server.
# BUILD names the build folder (default build/ of this checkout). ROUNDS (default 3) sets how often the
# tools take turns; in each round a first build is timed once, TOUCH_RUNS (default 3) touch builds and
# NOOP_RUNS (default 10) no-op builds; JOBS (default: the processors) sets the peers' parallel jobs, which
# is what the sample product's -j gives zvt. KINDS (default "first noop touch") picks the builds timed: KINDS=noop
# times the no-op builds alone (each tool builds once, untimed, as the first no-op's warm-up). BASE names a
# second build folder (an older checkout's): its qhost builds a copy of the project of its own with its own
# product, in the same rounds, and the summary gives its ratios beside this build's, and this build's time
# over its. Needs hyperfine, ninja, GNU make, python3 and gcc; installs what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${BUILD:-$root/build}")"
count="${1:-2000}"
jobs="${JOBS:-$(nproc)}"
qhost="$build/host/qhost"
product="$build/product"
base="${BASE:+$(realpath "$BASE")}"
kinds="${KINDS:-first noop touch}"
for f in "$qhost" "$product/bin/zvt" "$product/bin/Sollent" "$product/bin/qgcc" \
         ${base:+"$base/host/qhost" "$base/product/bin/zvt" "$base/product/bin/Sollent" "$base/product/bin/qgcc"}; do
  [ -x "$f" ] || { echo "no $f (build first)" >&2; exit 1; }
done
for kind in $kinds; do
  case "$kind" in first|noop|touch) ;; *) echo "KINDS: first, noop or touch, not $kind" >&2; exit 1 ;; esac
done
[[ "$count" =~ ^[0-9]+$ ]] && [ "$count" -ge 20 ] || { echo "N must be a number of at least 20" >&2; exit 1; }

"$root/scripts/install-deps" hyperfine ninja-build make python3 gcc

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
proj="$work/proj"
peer="$work/peer"
mkdir -p "$proj" "$peer" "$work/home" "$work/config" "$work/cache" "$work/data" "$work/registry"
mkdir -m 700 "$work/run"
# Per-user state (registry, caches, the IPC folder) stays inside the run.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" QUILLMARK_REGISTRY="$work/registry"
export LC_ALL=C
# The peers find the compiler driver where zvt finds it: in the product's bin folder.
export PATH="$product/bin:$PATH"

python3 "$root/bench/compare/project/generate.py" "$proj" "$count" "$product"

# The other build's copy names its own product; its qhost writes its makefile.
proj_base="$work/proj-base"
if [ -n "$base" ]; then
  cp -r "$proj" "$proj_base"
  sed -i "s|^ProductDir=.*|ProductDir=$base/product|" "$proj_base/proj.qprj"
  "$base/host/qhost" dry-run "$proj_base/proj.qprj" > "$work/makefile-base.log" 2>&1 ||
    { cat "$work/makefile-base.log"; exit 1; }
fi

# A dry run before anything is timed makes the script cache, the makefile and the make-option file; then
# the makefile's command lines are listed and written out for the peers.
"$qhost" dry-run "$proj/proj.qprj" > "$work/makefile.log" 2>&1 || { cat "$work/makefile.log"; exit 1; }
opm="$proj/out/proj_gnu.opm"
mak="$proj/out/proj_gnu.mak"
[ -f "$opm" ] && [ -f "$mak" ] || { echo "qhost wrote no makefile" >&2; cat "$work/makefile.log"; exit 1; }
(cd "$proj" && "$product/bin/zvt" -a -n -m "$opm") > "$work/commands.txt"

python3 "$root/bench/compare/project/peers.py" "$mak" "$work/commands.txt" "$peer" "$proj"

# Both copies alike: each tool's first build starts from nothing, each touch build finds one header newer.
header="$proj/d07/d07.h"
cat > "$work/clean" <<EOF
#!/bin/sh
rm -rf "$proj/out"/*.o "$proj/out"/*.elf "$proj/out"/*.hex "$peer"/ninja-*
rm -rf "$proj_base/out"/*.o "$proj_base/out"/*.elf "$proj_base/out"/*.hex
EOF
printf '#!/bin/sh\ntouch "%s"\n[ ! -d "%s" ] || touch "%s/d07/d07.h"\n' "$header" "$proj_base" "$proj_base" \
  > "$work/touch"
chmod +x "$work/clean" "$work/touch"

# One tool's builds of KINDS: first (from nothing), no-op, after touching the header. The tools take turns,
# round after round, so that a load that comes and goes on the machine falls on all of them alike; each
# figure is the best of the rounds, since other work on the machine can only lengthen a build.
time_tool() {
  local name="$1" command="$2" round="$3"
  for kind in $kinds; do
    case "$kind" in
      first) hyperfine -N --runs 1 --prepare "$work/clean" --export-json "$work/$name-first-$round.json" \
               -n "$name first" "$command" ;;
      noop) hyperfine -N --warmup 1 --runs "${NOOP_RUNS:-10}" --export-json "$work/$name-noop-$round.json" \
              -n "$name no-op" "$command" ;;
      touch) hyperfine -N --runs "${TOUCH_RUNS:-3}" --prepare "$work/touch" \
               --export-json "$work/$name-touch-$round.json" -n "$name touch" "$command" ;;
    esac
  done
}

rounds="${ROUNDS:-3}"
echo "== $count sources, peers at -j$jobs, $rounds rounds${base:+, BASE $base}"
for round in $(seq 1 "$rounds"); do
  time_tool qhost "$qhost build $proj/proj.qprj" "$round"
  [ -z "$base" ] || time_tool base "$base/host/qhost build $proj_base/proj.qprj" "$round"
  time_tool ninja "ninja -C $proj -f $peer/same.ninja -j$jobs" "$round"
  time_tool make "make -s -r -R -C $proj -f $peer/same.mk -j$jobs" "$round"
  time_tool gcc "ninja -C $proj -f $peer/plain.ninja -j$jobs" "$round"
done

# One Sollent call: inside qhost's build (a product copy whose Sollent notes how long each call took) and
# with nobody listening (the peers' case).
cp -r "$product" "$work/timed-product"
mv "$work/timed-product/bin/Sollent" "$work/timed-product/bin/Sollent.real"
cat > "$work/timed-product/bin/Sollent" <<EOF
#!/bin/sh
t0=\$(date +%s%N)
"$work/timed-product/bin/Sollent.real" "\$@"
t1=\$(date +%s%N)
echo \$((t1 - t0)) >> "$work/sollent.ns"
EOF
chmod +x "$work/timed-product/bin/Sollent"
sed "s|^ProductDir=.*|ProductDir=$work/timed-product|" "$proj/proj.qprj" > "$proj/timed.qprj"
"$work/touch"
"$qhost" build "$proj/timed.qprj" > "$work/timed.log" 2>&1 || { tail "$work/timed.log"; exit 1; }
"$work/touch"
: > "$work/sollent-alone.ns"
rm -f "$work/run/quillmark/"*  # nobody listens now: the rendezvous goes with the last server
for _ in $(seq 1 50); do
  t0=$(date +%s%N)
  "$product/bin/Sollent" START CC out/x.o
  t1=$(date +%s%N)
  echo $((t1 - t0)) >> "$work/sollent-alone.ns"
done

python3 - "$work" "$count" "$rounds" "$kinds" "$base" <<'PY'
import json, statistics, sys
work, n, rounds, kinds, base = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].split(), sys.argv[5]
tools = [("qhost", "qhost (zvt, Sollent, qgcc)")] + ([("base", "qhost of BASE")] if base else []) + [
    ("ninja", "ninja, same command lines"), ("make", "GNU make, same command lines"), ("gcc", "ninja, plain gcc -c")]
names = {"first": "first", "noop": "no-op", "touch": "touch"}
t = {}
for tool, _ in tools:
    for kind in kinds:
        t[tool, kind] = min(
            json.load(open(f"{work}/{tool}-{kind}-{r}.json"))["results"][0]["mean"] for r in range(1, rounds + 1))
head = "".join(f"{names[k]:>11}" for k in kinds)
print(f"\n{n + ' sources, best of ' + str(rounds) + ' rounds':34}{head}")
if base:
    print(f"BASE is {base}")
for tool, label in tools:
    print(f"{label:34}" + "".join(f"{t[tool, k]:10.3f}s" for k in kinds))
def ratio(a, b, kind):
    return t[a, kind] / t[b, kind]
print(f"\n{'ratios':34}{head}")
rows = [("qhost", "ninja", "qhost / ninja same"), ("qhost", "make", "qhost / make same"),
        ("qhost", "gcc", "qhost / ninja gcc")]
if base:
    rows += [("base", "ninja", "BASE qhost / ninja same"), ("base", "make", "BASE qhost / make same"),
             ("base", "gcc", "BASE qhost / ninja gcc"), ("qhost", "base", "qhost / BASE qhost")]
for a, b, label in rows:
    print(f"{label:34}" + "".join(f"{ratio(a, b, k):10.2f}x" for k in kinds))
def ms(file):
    values = [int(l) / 1e6 for l in open(f"{work}/{file}") if l.strip()]
    return statistics.median(values), statistics.mean(values), len(values)
for file, label in (("sollent.ns", "Sollent call inside qhost's build"), ("sollent-alone.ns", "Sollent call, nobody listening")):
    med, mean, count = ms(file)
    print(f"{label:34} median {med:6.1f} ms  mean {mean:6.1f} ms  ({count} calls)")
PY
