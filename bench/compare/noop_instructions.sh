#!/usr/bin/env bash
# Counts the instructions of the main job's own work under callgrind, which the machine's load does not change:
#   bench/compare/noop_instructions.sh [N...]
# For each N (default 500 2000 8000) it generates the project that project.sh times (N C sources in 20
# folders, each including its folder's header, which includes a common one), builds it twice untimed, then
# counts a no-op build of the project named by its absolute path, one named from its folder by a relative
# path (after an untimed build from there), a build after touching one folder header, and `qhost makefile`
# finding its makefile up to date (after an untimed one that writes it without the build's stage lines),
# which should cost no more than the no-op build. The count is qhost's and that of every process it starts
# but the compilers (zvt, Sollent, the compiler driver).
# BUILD names the build folder (default build/ of this checkout); BASE one or more others (older checkouts',
# separated by blanks), each counted on a project of its own, and the summary gives this build's count over
# each BASE's.
# Needs valgrind, python3 and gcc; installs what is missing with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${BUILD:-$root/build}")"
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

"$root/scripts/install-deps" valgrind python3 gcc

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Instructions of one qhost command (build unless VERB says otherwise; arguments as given), run in the
# current folder.
count() {
  local out="$1" b="$2"
  shift 2
  rm -f "$out"/cg.*
  valgrind --tool=callgrind --trace-children=yes \
    --trace-children-skip='*gcc*,*cc1*,*/as,*collect2*,*/ld,*/ld.*' \
    --callgrind-out-file="$out/cg.%p" "$b/host/qhost" "${VERB:-build}" "$@" > "$out/cg.log" 2>&1 ||
    { tail "$out/cg.log" >&2; exit 1; }
  local total=0 f
  for f in "$out"/cg.[0-9]*; do total=$((total + $(awk '/^totals:/ {print $2; exit}' "$f"))); done
  echo "$total"
}

# Prints "N kind count" lines for one build folder.
measure() {
  local b="$1" n="$2" out="$3"
  mkdir -p "$out"/{home,config,cache,data,registry,proj} "$out/run"
  chmod 700 "$out/run"
  (
    # Per-user state (registry, caches, the IPC folder) stays inside the run.
    export HOME="$out/home" XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache" XDG_DATA_HOME="$out/data"
    export XDG_RUNTIME_DIR="$out/run" QUILLMARK_REGISTRY="$out/registry" LC_ALL=C PATH="$b/product/bin:$PATH"
    python3 "$root/bench/compare/project/generate.py" "$out/proj" "$n" "$b/product"
    cd "$out"
    for _ in 1 2; do "$b/host/qhost" build "$out/proj/proj.qprj" > "$out/warm.log" 2>&1 || { cat "$out/warm.log" >&2; exit 1; }; done
    echo "$n noop $(count "$out" "$b" "$out/proj/proj.qprj")"
    cd "$out/proj"
    "$b/host/qhost" build proj.qprj > "$out/warm.log" 2>&1 || { cat "$out/warm.log" >&2; exit 1; }
    echo "$n noop-relative $(count "$out" "$b" proj.qprj)"
    touch "$out/proj/d07/d07.h"
    echo "$n touch $(count "$out" "$b" proj.qprj)"
    "$b/host/qhost" makefile proj.qprj > "$out/warm.log" 2>&1 || { cat "$out/warm.log" >&2; exit 1; }
    echo "$n makefile $(VERB=makefile count "$out" "$b" proj.qprj)"
  )
}

for n in "${sizes[@]}"; do
  measure "$build" "$n" "$work/this-$n" | tee -a "$work/this.txt"
  k=0
  for b in ${bases[@]+"${bases[@]}"}; do
    k=$((k + 1))
    measure "$b" "$n" "$work/base$k-$n" | tee -a "$work/base$k.txt"
  done
done

echo "== instructions (qhost and what it starts, compilers left out)"
awk '{print $1 "/" $2, $3}' "$work/this.txt" | sort > "$work/summary.txt"
header="this build"
k=0
for b in ${bases[@]+"${bases[@]}"}; do
  k=$((k + 1))
  header+=" | BASE $k ($b) and this/BASE $k"
  join -j1 "$work/summary.txt" <(awk '{print $1 "/" $2, $3}' "$work/base$k.txt" | sort) |
    awk '{ printf "%s", $1; for (i = 2; i < NF; ++i) printf " %s", $i; printf " %s %.3f\n", $NF, $2 / $NF }' \
    > "$work/summary.next"
  mv "$work/summary.next" "$work/summary.txt"
done
echo "$header"
awk '{ printf "%-22s %14d", $1, $2; for (i = 3; i <= NF; i += 2) printf "  %14d %6.3fx", $i, $(i + 1); printf "\n" }' \
  "$work/summary.txt"
