#!/usr/bin/env bash
# The main job against ninja running the same command lines, in CPU time and wall time:
#   bench/compare/against_ninja.sh
# On the project that project.sh times (bench/compare/project/generate.py), for each size of NOOP_SIZES
# (default "500 2000 8000") it times no-op builds, and for each size of FIRST_SIZES (default 500) first builds
# (every object and the program removed before each) with `stress-ng --cpu STRESS` running (default 8; 0 runs
# none). In one run per size and kind the two commands take turns, the one that goes first changing every
# round: NOOP_ROUNDS times for a no-op (default 61: a no-op of 500 sources takes some 15 ms, and 61 rounds of it
# cost seconds and a median less moved by single rounds than 15 give), ROUNDS times for a first build (default
# 15). Taking turns keeps a machine that drifts during a run fair to both; from one run to the next the ratio
# can still move by a few hundredths, which no number of rounds changes. The two commands: `qhost build`, and
# ninja over build files that run exactly the command lines of our makefile (`zvt -n` lists them: Sollent and the
# compiler driver included), at JOBS parallel jobs (default: the processors, what the sample product's -j gives
# zvt). A command's CPU time is user plus system time of it and every process below it (each waits for its
# own); each figure is the median of the rounds.
# The machine's load (the one-minute average of /proc/loadavg) is read before every round and given as its
# least, median and greatest value of the run. Before the timed no-op rounds the script waits, at most
# SETTLE_WAIT seconds (default 300), for that average to fall below SETTLE (default 1.0), so that the load the
# untimed first builds left behind has gone; a run whose wait ran out says so. BUILD names the build folder
# (default build/ of this checkout).
# Needs ninja, python3, gcc and stress-ng; installs what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${BUILD:-$root/build}")"
qhost="$build/host/qhost"
product="$build/product"
rounds="${ROUNDS:-15}"
noop_rounds="${NOOP_ROUNDS:-61}"
jobs="${JOBS:-$(nproc)}"
stress="${STRESS:-8}"
settle="${SETTLE:-1.0}"
settle_wait="${SETTLE_WAIT:-300}"
noop_sizes="${NOOP_SIZES-500 2000 8000}"
first_sizes="${FIRST_SIZES-500}"
for f in "$qhost" "$product/bin/zvt" "$product/bin/Sollent" "$product/bin/qgcc"; do
  [ -x "$f" ] || { echo "no $f (build first)" >&2; exit 1; }
done
for n in $noop_sizes $first_sizes; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 20 ] || { echo "sizes must be numbers of at least 20, not $n" >&2; exit 1; }
done
[[ "$rounds" =~ ^[0-9]+$ ]] && [ "$rounds" -ge 1 ] || { echo "ROUNDS must be a number of at least 1" >&2; exit 1; }
[[ "$noop_rounds" =~ ^[0-9]+$ ]] && [ "$noop_rounds" -ge 1 ] || { echo "NOOP_ROUNDS must be a number of at least 1" >&2; exit 1; }
[[ "$stress" =~ ^[0-9]+$ ]] || { echo "STRESS must be a number" >&2; exit 1; }
[[ "$settle" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "SETTLE must be a number such as 1.0" >&2; exit 1; }
[[ "$settle_wait" =~ ^[0-9]+$ ]] || { echo "SETTLE_WAIT must be a number of seconds" >&2; exit 1; }

"$root/scripts/install-deps" ninja-build python3 gcc stress-ng

work="$(mktemp -d)"
stress_pid=""
cleanup() {
  [ -z "$stress_pid" ] || kill "$stress_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/cache" "$work/data" "$work/registry"
mkdir -m 700 "$work/run"
# Per-user state (registry, caches, the IPC folder) stays inside the run.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" QUILLMARK_REGISTRY="$work/registry"
export LC_ALL=C
# The peers find the compiler driver where zvt finds it: in the product's bin folder.
export PATH="$product/bin:$PATH"

# One project of N sources with the peers' build files beside it: $work/N/proj, $work/N/peer.
prepare() {
  local n="$1" proj="$work/$1/proj" peer="$work/$1/peer"
  mkdir -p "$proj" "$peer"
  python3 "$root/bench/compare/project/generate.py" "$proj" "$n" "$product"
  "$qhost" dry-run "$proj/proj.qprj" > "$work/$n/dry-run.log" 2>&1 || { cat "$work/$n/dry-run.log" >&2; exit 1; }
  local mak="$proj/out/proj_gnu.mak" opm="$proj/out/proj_gnu.opm"
  [ -f "$mak" ] && [ -f "$opm" ] || { echo "qhost wrote no makefile" >&2; exit 1; }
  (cd "$proj" && "$product/bin/zvt" -a -n -m "$opm") > "$work/$n/commands.txt"
  python3 "$root/bench/compare/project/peers.py" "$mak" "$work/$n/commands.txt" "$peer" "$proj"
}

# The runs: KIND N, one line each.
: > "$work/runs"
for n in $noop_sizes; do echo "noop $n" >> "$work/runs"; done
for n in $first_sizes; do echo "first $n" >> "$work/runs"; done
for n in $(awk '{print $2}' "$work/runs" | sort -un); do prepare "$n"; done

while read -r kind n; do
  if [ "$kind" = first ] && [ "$stress" -gt 0 ]; then
    stress-ng --cpu "$stress" --quiet > /dev/null 2>&1 &
    stress_pid=$!
  fi
  kind_rounds="$rounds"
  [ "$kind" = noop ] && kind_rounds="$noop_rounds"
  python3 - "$kind" "$n" "$kind_rounds" "$work/$n/proj" "$work/$n/peer" "$qhost" "$jobs" "$stress" \
    "$settle" "$settle_wait" \
    >> "$work/results" <<'PY'
import glob, os, shutil, statistics, subprocess, sys, time
kind, n, rounds, proj, peer, qhost, jobs, stress, settle, settle_wait = sys.argv[1:]
n, rounds, settle, settle_wait = int(n), int(rounds), float(settle), int(settle_wait)
commands = {
    "qhost": [qhost, "build", f"{proj}/proj.qprj"],
    "ninja": ["ninja", "-C", proj, "-f", f"{peer}/same.ninja", f"-j{jobs}"],
}

def clean():
    # Both start from nothing built: the objects and the program go, ninja's own records with them.
    for pattern in ("out/*.o", "out/*.elf", "out/*.hex"):
        for f in glob.glob(os.path.join(proj, pattern)):
            os.unlink(f)
    for f in glob.glob(os.path.join(peer, "ninja-*")):
        shutil.rmtree(f) if os.path.isdir(f) else os.unlink(f)
    for f in (".ninja_log", ".ninja_deps"):
        try:
            os.unlink(os.path.join(proj, f))
        except FileNotFoundError:
            pass

def run(name):
    if kind == "first":
        clean()
    with open(os.path.join(peer, "stderr.txt"), "w+b") as err:
        start = time.perf_counter()
        # The Popen object is kept until the wait: dropped, it would reap a child that ended already itself.
        child = subprocess.Popen(commands[name], stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            err.seek(0)
            sys.exit(f"{name} {kind} failed ({os.waitstatus_to_exitcode(status)}): "
                     f"{err.read().decode(errors='replace')[-2000:]}")
    # The rusage of a waited child holds every process below it that was waited for.
    return usage.ru_utime + usage.ru_stime, wall

# Untimed: both build once, so that a no-op finds everything made and the files in the page cache.
for name in commands:
    run(name)
def load():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])

# A no-op takes a fraction of a second: without this wait every round would read the load the untimed
# builds just left, not the machine's. First builds run beside stress-ng and are not settled.
settled = ""
if kind == "noop":
    deadline = time.monotonic() + settle_wait
    while load() >= settle and time.monotonic() < deadline:
        time.sleep(5)
    if load() >= settle:
        settled = f" (load still {load():.1f} after {settle_wait} s)"
cpu = {name: [] for name in commands}
wall = {name: [] for name in commands}
loads = []
order = list(commands)
for r in range(rounds):
    loads.append(load())
    for name in (order if r % 2 == 0 else order[::-1]):
        c, w = run(name)
        cpu[name].append(c)
        wall[name].append(w)
med = lambda xs: statistics.median(xs)
label = f"{kind} {n}" + (f" (stress-ng --cpu {stress})" if kind == "first" and int(stress) > 0 else "") + settled
print(f"{label}|{rounds}|{min(loads):.1f}/{med(loads):.1f}/{max(loads):.1f}|"
      f"{med(cpu['qhost']):.4f}|{med(cpu['ninja']):.4f}|{med(wall['qhost']):.4f}|{med(wall['ninja']):.4f}")
PY
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
    stress_pid=""
  fi
  tail -n 1 "$work/results" | awk -F'|' '{print "  done: " $1}'
done < "$work/runs"

echo "== qhost build against ninja (same command lines, -j$jobs), medians of the rounds; seconds"
python3 - "$work/results" <<'PY'
import sys
print(f"{'run':34} {'rounds':>6} {'load min/med/max':>17} {'CPU qhost':>10} {'ninja':>8} {'ratio':>7}"
      f" {'wall qhost':>11} {'ninja':>8} {'ratio':>7}")
for line in open(sys.argv[1]):
    label, rounds, load, cq, cn, wq, wn = line.rstrip("\n").split("|")
    cq, cn, wq, wn = map(float, (cq, cn, wq, wn))
    print(f"{label:34} {rounds:>6} {load:>17} {cq:10.3f} {cn:8.3f} {cq / cn:6.2f}x {wq:11.3f} {wn:8.3f} {wq / wn:6.2f}x")
PY
