#!/usr/bin/env bash
# Counts the instructions of the main job's own work under callgrind, which the machine's load does not change:
#   bench/compare/noop_instructions.sh [N...]
# For each N (default 500 2000 8000) it generates the project that project.sh times (N C sources in 20
# folders, each including its folder's header, which includes a common one), builds it twice untimed, then
# counts, in this order:
#   noop           a no-op build of the project named by its absolute path;
#   noop-relative  one named from its folder by a relative path (after an untimed build from there);
#   source         a build after touching one source (the middle one): one compile and the link;
#   header         a build after touching one folder header: the twentieth of the sources that include it
#                  are compiled again, and the link;
#   makefile       `qhost makefile` finding its makefile up to date (after an untimed one that writes it
#                  without the build's stage lines), which should cost no more than the no-op build.
# The count is qhost's and that of every process it starts but the compilers (zvt, Sollent; not gcc and its
# tools, nor the product's compiler driver qgcc, whose name holds gcc). Then qhost's own peak resident memory
# (VmHWM: qhost alone, not what it starts) in a no-op build and in a build after touching the source
# (peak-noop, peak-source, in kB), read every millisecond while it runs, without valgrind.
# Beside them, ninja over build files that run exactly the command lines of our makefile (as
# against_ninja.sh makes them: `zvt -n` lists them, Sollent and the compiler driver included), on a copy of
# the project of its own built twice untimed: its no-op and the same two edit builds are counted, ninja and
# every process it starts but the compilers (the shell that runs each command line, Sollent), as ours is
# counted, and ninja's own process alone.
# BUILD names the build folder (default build/ of this checkout); BASE one or more others (older checkouts',
# separated by blanks), each counted on a project of its own, and the summary gives this build's figures
# over each BASE's, and this build's edit builds over ninja's. JOBS (default: the processors) sets ninja's
# parallel jobs for its untimed builds.
# Valgrind's own messages (it warns of system calls it does not know, such as pidfd_open) go to files of
# their own: on the make tool's output they would be lines that qhost reads, shows and keeps, as no build
# outside valgrind has them.
# Needs valgrind, ninja, python3 and gcc; installs what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${BUILD:-$root/build}")"
jobs="${JOBS:-$(nproc)}"
bases=()
for b in ${BASE:-}; do bases+=("$(realpath "$b")"); done
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(500 2000 8000)
for n in "${sizes[@]}"; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 20 ] || { echo "N must be a number of at least 20" >&2; exit 1; }
done
for b in "$build" ${bases[@]+"${bases[@]}"}; do
  for f in host/qhost product/bin/zvt product/bin/Sollent product/bin/qgcc; do
    [ -x "$b/$f" ] || { echo "no $b/$f (build first)" >&2; exit 1; }
  done
done

"$root/scripts/install-deps" valgrind ninja-build python3 gcc

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The files the edit builds touch, the same in every copy of the project of N sources.
source_of() { printf 'd%02d/s%05d.c' $(($1 / 2 % 20)) $(($1 / 2)); }
header_of() { echo d07/d07.h; }

# Instructions of one command (its arguments as given) and of what it starts but the compilers, run in the
# current folder: "total own", own being the command's own process.
count() {
  local out="$1"
  shift
  rm -f "$out"/cg.* "$out"/vg.*
  valgrind -q --log-file="$out/vg.%p" --tool=callgrind --trace-children=yes \
    --trace-children-skip='*gcc*,*cc1*,*/as,*collect2*,*/ld,*/ld.*' \
    --callgrind-out-file="$out/cg.%p" "$@" > "$out/cg.log" 2>&1 ||
    { tail "$out/cg.log" "$out"/vg.* >&2; exit 1; }
  local total=0 own=0 f t
  for f in "$out"/cg.[0-9]*; do
    t=$(awk '/^totals:/ {print $2; exit}' "$f")
    total=$((total + t))
    # The command's own process runs its program as it was named; what it starts runs others.
    [ "$(awk '/^cmd:/ {print $2; exit}' "$f")" != "$1" ] || own=$((own + t))
  done
  echo "$total $own"
}

# qhost's own peak resident memory, in kB, in one build of the project in the current folder.
peak() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = 0
while p.poll() is None:
    try:
        with open(f"/proc/{p.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peak = max(peak, int(line.split()[1]))
    except (OSError, ValueError):
        pass  # gone, or caught between its start and its first page
    time.sleep(0.001)
if p.returncode != 0:
    sys.exit(f"{' '.join(sys.argv[1:])} failed ({p.returncode})")
print(peak)
PY
}

# Per-user state (registry, caches, the IPC folder) of a run, kept inside it.
user_state() {
  local out="$1" b="$2"
  mkdir -p "$out"/{home,config,cache,data,registry,proj} "$out/run"
  chmod 700 "$out/run"
  export HOME="$out/home" XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache" XDG_DATA_HOME="$out/data"
  export XDG_RUNTIME_DIR="$out/run" QUILLMARK_REGISTRY="$out/registry" LC_ALL=C PATH="$b/product/bin:$PATH"
}

# Prints "N kind value" lines for one build folder.
measure() {
  local b="$1" n="$2" out="$3"
  (
    user_state "$out" "$b"
    python3 "$root/bench/compare/project/generate.py" "$out/proj" "$n" "$b/product"
    warm() { "$b/host/qhost" "$@" > "$out/warm.log" 2>&1 || { cat "$out/warm.log" >&2; exit 1; }; }
    # One figure: the first word of what the command that follows prints.
    say() {
      local kind="$1" value
      shift
      value=$("$@")
      echo "$n $kind ${value%% *}"
    }
    cd "$out"
    for _ in 1 2; do warm build "$out/proj/proj.qprj"; done
    say noop count "$out" "$b/host/qhost" build "$out/proj/proj.qprj"
    cd "$out/proj"
    warm build proj.qprj
    say noop-relative count "$out" "$b/host/qhost" build proj.qprj
    touch "$(source_of "$n")"
    say source count "$out" "$b/host/qhost" build proj.qprj
    touch "$(header_of "$n")"
    say header count "$out" "$b/host/qhost" build proj.qprj
    warm makefile proj.qprj
    say makefile count "$out" "$b/host/qhost" makefile proj.qprj
    warm build proj.qprj
    warm build proj.qprj
    say peak-noop peak "$b/host/qhost" build proj.qprj
    touch "$(source_of "$n")"
    say peak-source peak "$b/host/qhost" build proj.qprj
  )
}

# Prints "N ninja-KIND total alone" lines for the no-op and the edit builds by ninja over this build's command
# lines.
measure_ninja() {
  local n="$1" out="$2"
  (
    user_state "$out" "$build"
    local proj="$out/proj" peer="$out/peer"
    mkdir -p "$peer"
    python3 "$root/bench/compare/project/generate.py" "$proj" "$n" "$build/product"
    "$build/host/qhost" dry-run "$proj/proj.qprj" > "$out/dry-run.log" 2>&1 || { cat "$out/dry-run.log" >&2; exit 1; }
    (cd "$proj" && "$build/product/bin/zvt" -a -n -m "$proj/out/proj_gnu.opm") > "$out/commands.txt"
    python3 "$root/bench/compare/project/peers.py" "$proj/out/proj_gnu.mak" "$out/commands.txt" "$peer" "$proj" \
      > /dev/null
    local ninja=(ninja -C "$proj" -f "$peer/same.ninja" "-j$jobs")
    for _ in 1 2; do "${ninja[@]}" > "$out/warm.log" 2>&1 || { tail "$out/warm.log" >&2; exit 1; }; done
    cd "$out"
    local value
    value=$(count "$out" "${ninja[@]}")
    echo "$n ninja-noop $value"
    touch "$proj/$(source_of "$n")"
    value=$(count "$out" "${ninja[@]}")
    echo "$n ninja-source $value"
    touch "$proj/$(header_of "$n")"
    value=$(count "$out" "${ninja[@]}")
    echo "$n ninja-header $value"
  )
}

for n in "${sizes[@]}"; do
  measure "$build" "$n" "$work/this-$n" | tee -a "$work/this.txt"
  k=0
  for b in ${bases[@]+"${bases[@]}"}; do
    k=$((k + 1))
    measure "$b" "$n" "$work/base$k-$n" | tee -a "$work/base$k.txt"
  done
  measure_ninja "$n" "$work/ninja-$n" | tee -a "$work/ninja.txt"
done

python3 - "$work" "${#bases[@]}" ${bases[@]+"${bases[@]}"} <<'PY'
import sys
work, count, bases = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def read(name):
    values = {}
    for line in open(f"{work}/{name}.txt"):
        n, kind, *rest = line.split()
        values[int(n), kind] = [int(v) for v in rest]
    return values
this = read("this")
base = [read(f"base{k}") for k in range(1, count + 1)]
ninja = read("ninja")
sizes = sorted({n for n, _ in this})
counted = ["noop", "noop-relative", "source", "header", "makefile"]
print("== instructions (qhost and what it starts, compilers left out)")
print("this build" + "".join(f" | BASE {k} ({b}) and this/BASE {k}" for k, b in enumerate(bases, 1)))
for n in sizes:
    for kind in counted:
        row = f"{f'{n}/{kind}':22} {this[n, kind][0]:14d}"
        for b in base:
            row += f"  {b[n, kind][0]:14d} {this[n, kind][0] / b[n, kind][0]:6.3f}x"
        print(row)
print("\n== against ninja over the same command lines (ninja and what it starts but the compilers;"
      " ninja's own process alone)")
print(f"{'':22} {'this build':>14} {'ninja':>14} {'this/ninja':>10} {'ninja alone':>14} {'this/alone':>10}")
for n in sizes:
    for kind in ("noop", "source", "header"):
        ours, (total, alone) = this[n, kind][0], ninja[n, f"ninja-{kind}"]
        print(f"{f'{n}/{kind}':22} {ours:14d} {total:14d} {ours / total:9.3f}x {alone:14d} {ours / alone:9.3f}x")
print("\n== qhost's own peak resident memory, kB (a no-op build; a build after touching one source)")
print("this build" + "".join(f" | BASE {k} and this/BASE {k}" for k in range(1, count + 1)))
for n in sizes:
    for kind in ("peak-noop", "peak-source"):
        row = f"{f'{n}/{kind}':22} {this[n, kind][0]:14d}"
        for b in base:
            row += f"  {b[n, kind][0]:14d} {this[n, kind][0] / b[n, kind][0]:6.3f}x"
        print(row)
PY
