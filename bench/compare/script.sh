#!/usr/bin/env bash
# Times dsrun against Lua 5.4 on the same programs in one run (hyperfine) and prints the ratio for each.
# Usage: bench/compare/script.sh [BUILD_DIR] [SET]   (default: build, scripts). Installs lua5.4 and hyperfine
# when missing. SET is a folder beside this script: scripts (the programs the engine was tuned with) or
# ordinary (programs written apart from that work, each as a person would write it). PROGRAMS (names without
# .pas) picks some of the set.
# Each program is timed in ROUNDS rounds (default 5) of RUNS runs of each command (default 3), the two commands
# taking turns to go first; the table gives the median of all runs of each. Hyperfine runs one command's runs
# one after the other: on a shared machine a burst of load then falls on one side only, and a mean over a
# few runs follows it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
dsrun="$build/tools/dsrun/dsrun"
set="${2:-scripts}"
[ -d "$here/$set" ] || { echo "no such set: $here/$set" >&2; exit 1; }
[ -x "$dsrun" ] || { echo "dsrun not built: $dsrun" >&2; exit 1; }
"$root/scripts/install-deps" lua5.4 hyperfine python3
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
printf '%-10s %12s %12s %8s\n' program "dsrun (s)" "lua5.4 (s)" ratio
max=0
maxp=
programs="${PROGRAMS:-$(cd "$here/$set" && ls *.pas | sed 's/\.pas$//' | tr '\n' ' ')}"
for p in $programs; do
  # both must print the same answer
  a="$("$dsrun" "$here/$set/$p.pas")"
  b="$(lua5.4 "$here/$set/$p.lua")"
  [ "$a" = "$b" ] || { echo "$p: dsrun printed '$a', lua5.4 '$b'" >&2; exit 1; }
  for ((k = 1; k <= ${ROUNDS:-5}; k++)); do
    cmds=("$dsrun $here/$set/$p.pas" "lua5.4 $here/$set/$p.lua")
    ((k % 2)) || cmds=("${cmds[1]}" "${cmds[0]}")
    hyperfine -N --warmup 1 --runs "${RUNS:-3}" --export-json "$out/$p.$k.json" "${cmds[@]}" >/dev/null
  done
  line="$(python3 - "$p" "$out"/"$p".*.json <<'PY'
import json, statistics, sys
times = {"dsrun": [], "lua": []}
for f in sys.argv[2:]:
    for r in json.load(open(f))["results"]:
        times["lua" if r["command"].startswith("lua5.4") else "dsrun"] += r["times"]
d, l = statistics.median(times["dsrun"]), statistics.median(times["lua"])
print("%-10s %12.4f %12.4f %8.2f" % (sys.argv[1], d, l, d / l))
PY
  )"
  echo "$line"
  r="${line##* }"
  if awk "BEGIN { exit !($r > $max) }"; then max="$r"; maxp="$p"; fi
done
printf 'largest ratio: %s (%s)\n' "$max" "$maxp"
