#!/usr/bin/env bash
# Times dsrun against Lua 5.4 on the same programs in one run (hyperfine) and prints the ratio for each.
# Usage: bench/compare/script.sh [BUILD_DIR] [SET]   (default: build, scripts). Installs lua5.4 and hyperfine
# when missing. SET is a folder beside this script: scripts (the programs the engine was tuned with) or
# ordinary (programs written apart from that work, each as a person would write it). PROGRAMS (names without
# .pas) picks some of the set.
# Each program is timed in ROUNDS rounds (default 5) of RUNS runs of each command (default 3), the commands
# taking turns to go first; the table gives the median of all runs of each. Hyperfine runs one command's runs
# one after the other: on a shared machine a burst of load then falls on one side only, and a mean over a
# few runs follows it.
# BASE names a second build folder (an older checkout's): its dsrun takes its turns with the others, and the
# table gives this dsrun over BASE's beside the ratio to Lua. COUNT=instructions counts the instructions of one
# run of each under callgrind instead (the machine's load does not change them; installs valgrind).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
dsrun="$build/tools/dsrun/dsrun"
base="${BASE:+$(realpath "$BASE")/tools/dsrun/dsrun}"
set="${2:-scripts}"
[ -d "$here/$set" ] || { echo "no such set: $here/$set" >&2; exit 1; }
[ -x "$dsrun" ] || { echo "dsrun not built: $dsrun" >&2; exit 1; }
[ -z "$base" ] || [ -x "$base" ] || { echo "dsrun of BASE not built: $base" >&2; exit 1; }
count="${COUNT:-time}"
"$root/scripts/install-deps" lua5.4 hyperfine python3
[ "$count" = time ] || "$root/scripts/install-deps" valgrind
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
unit=s
[ "$count" = time ] || unit=M
header=("program" "dsrun ($unit)")
[ -z "$base" ] || header+=("BASE ($unit)")
header+=("lua5.4 ($unit)" "/ lua")
[ -z "$base" ] || header+=("/ BASE")
printf '%-10s' "${header[0]}"
printf ' %12s' "${header[@]:1}"
echo
max=0
maxp=
programs="${PROGRAMS:-$(cd "$here/$set" && ls *.pas | sed 's/\.pas$//' | tr '\n' ' ')}"
for p in $programs; do
  # all must print the same answer
  a="$("$dsrun" "$here/$set/$p.pas")"
  b="$(lua5.4 "$here/$set/$p.lua")"
  [ "$a" = "$b" ] || { echo "$p: dsrun printed '$a', lua5.4 '$b'" >&2; exit 1; }
  if [ -n "$base" ]; then
    c="$("$base" "$here/$set/$p.pas")"
    [ "$a" = "$c" ] || { echo "$p: dsrun printed '$a', BASE's dsrun '$c'" >&2; exit 1; }
  fi
  cmds=("$dsrun $here/$set/$p.pas")
  [ -z "$base" ] || cmds+=("$base $here/$set/$p.pas")
  cmds+=("lua5.4 $here/$set/$p.lua")
  rm -f "$out"/*.json "$out"/counts
  if [ "$count" = instructions ]; then
    for c in "${cmds[@]}"; do
      # shellcheck disable=SC2086
      valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" $c >/dev/null 2>"$out/cg.err"
      echo "$c $(sed -n 's/^summary: //p' "$out/cg.out")" >>"$out/counts"
    done
  else
    n=${#cmds[@]}
    for ((k = 0; k < ${ROUNDS:-5}; k++)); do
      turned=()
      for ((j = 0; j < n; j++)); do turned+=("${cmds[$(((j + k) % n))]}"); done
      hyperfine -N --warmup 1 --runs "${RUNS:-3}" --export-json "$out/$p.$k.json" "${turned[@]}" >/dev/null
    done
  fi
  line="$(python3 - "$p" "$dsrun" "$base" "$out" <<'PY'
import glob, json, os, statistics, sys
name, dsrun, base, out = sys.argv[1:5]
values = {"dsrun": [], "base": [], "lua": []}
def side(command):
    return "lua" if command.startswith("lua5.4") else "base" if base and command.startswith(base + " ") else "dsrun"
if os.path.exists(os.path.join(out, "counts")):
    for line in open(os.path.join(out, "counts")):
        command, n = line.rsplit(" ", 1)
        values[side(command)].append(int(n) / 1e6)
else:
    for f in glob.glob(os.path.join(out, name + ".*.json")):
        for r in json.load(open(f))["results"]:
            values[side(r["command"])] += r["times"]
d, l = statistics.median(values["dsrun"]), statistics.median(values["lua"])
row = "%-10s %12.4f" % (name, d)
if base:
    row += " %12.4f" % statistics.median(values["base"])
row += " %12.4f %12.2f" % (l, d / l)
if base:
    row += " %12.2f" % (d / statistics.median(values["base"]))
print(row)
PY
  )"
  echo "$line"
  if [ -n "$base" ]; then r="$(awk '{ print $(NF - 1) }' <<<"$line")"; else r="${line##* }"; fi
  if awk "BEGIN { exit !($r > $max) }"; then max="$r"; maxp="$p"; fi
done
printf 'largest ratio: %s (%s)\n' "$max" "$maxp"
