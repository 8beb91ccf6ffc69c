#!/usr/bin/env bash
# Writes src/module/core-order.ld and host/qhost-order.ld: the functions of the module's core and of qhost that
# a build of the demo project runs when nothing changed (the no-op, first), then those its first build adds,
# in the order they first run. Each is linked with its code in this order, ahead of the rest, so that a build
# touches a few hundred kilobytes of code instead of pages spread over the whole library (each page touched
# the first time costs the process a trap). Names that no longer exist match nothing; run this again after
# large changes.
# Usage: src/module/core-order.sh [BUILD_DIR]   (default: build; needs valgrind, python3 and a built demo)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
qhost="$build/host/qhost"
core="$build/src/module/libquillmark_core.so"
[ -x "$qhost" ] && [ -f "$core" ] && [ -f "$build/demo/demo.qprj" ] || {
  echo "qhost, the module's core or the demo is not built in $build" >&2
  exit 1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The demo, built from scratch, with settings and caches of its own: nothing of the person's is touched.
cp -r "$build/demo" "$work/demo"
rm -rf "$work/demo/out"
sed -i "s|^ProductDir=.*|ProductDir=$build/product|" "$work/demo/demo.qprj"
mkdir -p "$work/home" "$work/config" "$work/cache" "$work/data" "$work/run" "$work/registry"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run" QUILLMARK_REGISTRY="$work/registry" LC_ALL=C
# the functions of one build, in the order callgrind first names them
run() {
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$1" "$qhost" build "$work/demo/demo.qprj" \
    >"$work/$1.log" 2>&1 || { cat "$work/$1.log" >&2; exit 1; }
}
run first
# The build after a first one still starts the make tool, which leaves the note a no-op is answered from; the
# third is the no-op as a person's build that finds nothing to do runs it.
"$qhost" build "$work/demo/demo.qprj" >"$work/settle.log" 2>&1 || { cat "$work/settle.log" >&2; exit 1; }
run noop
grep -q "Nothing was built" "$work/noop.log" || { echo "the third build of the demo was no no-op" >&2; exit 1; }
names() { grep -oE '^c?fn=\([0-9]+\) .*' "$work/$1" | sed -E 's/^c?fn=\([0-9]+\) //'; }
{ names noop; names first; } | awk '!seen[$0]++' >"$work/all"
# The section each function lies in, from the objects: a constructor or destructor runs under one name (C1,
# D1) in the section of another (C2, D2) that it is an alias of, and a thunk lies in its function's section.
# Only sections of one function count: an object built without a section per function has its whole code in
# .text, which is no name to order by.
find "$build/src" "$build/host" "$build/tools" \( -name '*.o' -o -name '*.a' \) -print0 | xargs -0 objdump -t 2>/dev/null |
  awk -F'\t' 'NF == 2 && $1 ~ / F / {
      n = split($1, left, " "); m = split($2, right, " ")
      if (left[n] ~ /^\.text\./ && left[n] !~ /^\.text\.(unlikely|startup|hot|exit)$/) print right[m] "\t" left[n]
    }' | sort -u >"$work/sections"
# Each file's own functions (not the shared libraries'), in the order of the builds.
write() {  # binary, linker script
  nm --defined-only "$1" | awk '$2 ~ /^[tTwW]$/ {print $3}' | sort -u >"$work/own"
  awk 'NR == FNR {own[$0] = 1; next} own[$0]' "$work/own" "$work/all" >"$work/order"
  # each function's sections (its own name's when the objects do not say), the first time they come
  awk -F'\t' 'NR == FNR {in_[$1] = in_[$1] " " $2; next}
      { s = ($0 in in_) ? in_[$0] : " .text." $0; n = split(s, list, " ")
        for (i = 1; i <= n; ++i) if (!seen[list[i]]++) print list[i] }' "$work/sections" "$work/order" >"$work/order.sections"
  {
    echo "/* Written by src/module/core-order.sh: the functions a build of the demo runs, the no-op's first."
    echo "   Each lies in a section of its own (-ffunction-sections); these come before the rest of the code. */"
    echo "SECTIONS"
    echo "{"
    echo "  .text.build :"
    echo "  {"
    sed -E 's/.*/    *(&)/' "$work/order.sections"
    echo "  }"
    echo "}"
    echo "INSERT BEFORE .text;"
  } >"$work/order.ld"
  mv "$work/order.ld" "$2"
  echo "$2: $(wc -l <"$work/order") functions in $(wc -l <"$work/order.sections") sections"
}
write "$core" "$root/src/module/core-order.ld"
write "$qhost" "$root/host/qhost-order.ld"
