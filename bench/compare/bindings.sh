#!/usr/bin/env bash
# Times dsrun, with every binding that needs no Qt registered, against Lua 5.4 in one run (hyperfine):
# routine calls, a string list, and an empty program (start-up). Prints the ratio for each.
# Usage: bench/compare/bindings.sh [BUILD_DIR]   (default: build). Installs lua5.4 and hyperfine when missing.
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
for p in routines lists empty; do
  if [ "$p" = empty ]; then
    lua='lua5.4 -e ""'
  else
    lua="lua5.4 $here/bindings/$p.lua"
    # both must print the same answer
    a="$("$dsrun" "$here/bindings/$p.pas")"
    b="$(lua5.4 "$here/bindings/$p.lua")"
    [ "$a" = "$b" ] || { echo "$p: dsrun printed '$a', lua5.4 '$b'" >&2; exit 1; }
  fi
  hyperfine -N --warmup 2 --runs "${RUNS:-10}" --export-json "$out/$p.json" \
    "$dsrun $here/bindings/$p.pas" "$lua" >/dev/null
  python3 - "$out/$p.json" "$p" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
d, l = r[0]["mean"], r[1]["mean"]
print("%-10s %12.4f %12.4f %8.2f" % (sys.argv[2], d, l, d / l))
PY
done
