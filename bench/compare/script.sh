#!/usr/bin/env bash
# Times dsrun against Lua 5.4 on the same programs in one run (hyperfine) and prints the ratio for each.
# Usage: bench/compare/script.sh [BUILD_DIR]   (default: build). Installs lua5.4 and hyperfine when missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
dsrun="$build/tools/dsrun/dsrun"
[ -x "$dsrun" ] || { echo "dsrun not built: $dsrun" >&2; exit 1; }
"$root/scripts/install-deps" lua5.4 hyperfine python3
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
printf '%-10s %12s %12s %8s\n' program "dsrun (s)" "lua5.4 (s)" ratio
max=0
maxp=
for p in fib loop strings sieve arith modloop repeat fibu calls array1 array2 textops cases float; do
  # both must print the same answer
  a="$("$dsrun" "$here/scripts/$p.pas")"
  b="$(lua5.4 "$here/scripts/$p.lua")"
  [ "$a" = "$b" ] || { echo "$p: dsrun printed '$a', lua5.4 '$b'" >&2; exit 1; }
  hyperfine -N --warmup 1 --runs "${RUNS:-5}" --export-json "$out/$p.json" \
    "$dsrun $here/scripts/$p.pas" "lua5.4 $here/scripts/$p.lua" >/dev/null
  line="$(python3 - "$out/$p.json" "$p" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
d, l = r[0]["mean"], r[1]["mean"]
print("%-10s %12.4f %12.4f %8.2f" % (sys.argv[2], d, l, d / l))
PY
  )"
  echo "$line"
  r="${line##* }"
  if awk "BEGIN { exit !($r > $max) }"; then max="$r"; maxp="$p"; fi
done
printf 'largest ratio: %s (%s)\n' "$max" "$maxp"
