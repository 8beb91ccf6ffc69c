#!/usr/bin/env bash
# Element writes after element reads of an array of 65,536 elements in the engine's plain way
# (QUILL_SCRIPT_FORMS=plain: one general form per instruction, none of the translation's rules), against the fast
# way in the same run, at no writes and at two write counts. Prints each way's median times, the growth of the
# time beyond the fixed part (no writes) from the first count to the second (linear: the ratio of the counts),
# and what a write costs the plain way against the fast way.
# Usage: bench/compare/plain_arrays.sh [BUILD_DIR]   (default: build). WRITES="W1 W2" (default "200000 800000"),
# ROUNDS rounds (default 5) of RUNS runs of each command (default 3), the commands' order turned each round.
# COUNT=instructions counts instructions under callgrind instead (one run each; load does not change them).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
dsrun="$build/tools/dsrun/dsrun"
[ -x "$dsrun" ] || { echo "dsrun not built: $dsrun" >&2; exit 1; }
"$root/scripts/install-deps" hyperfine python3 valgrind
read -r w1 w2 <<<"${WRITES:-200000 800000}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for w in 0 "$w1" "$w2"; do
  cat >"$out/w$w.pas" <<EOF
var
  A: array[0..65535] of Integer;
  I, K, S: Integer;
begin
  for I := 0 to 65535 do A[I] := I and 255;
  for I := 1 to $w do
  begin
    K := (I * 7919) and 65535;
    A[K] := A[(K + 1) and 65535] + 1;
  end;
  S := 0;
  for I := 0 to 65535 do S := S + A[I];
  Writeln(S);
end.
EOF
  # both ways must print the same answer
  a="$(QUILL_SCRIPT_FORMS=plain "$dsrun" "$out/w$w.pas")"
  b="$("$dsrun" "$out/w$w.pas")"
  [ "$a" = "$b" ] || { echo "$w writes: the plain way printed '$a', the fast way '$b'" >&2; exit 1; }
done
cmds=()
for way in plain fast; do
  for w in 0 "$w1" "$w2"; do cmds+=("env QUILL_SCRIPT_FORMS=$way $dsrun $out/w$w.pas"); done
done
if [ "${COUNT:-time}" = instructions ]; then
  for way in plain fast; do
    for w in 0 "$w1" "$w2"; do
      QUILL_SCRIPT_FORMS=$way valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$dsrun" "$out/w$w.pas" \
        >/dev/null 2>"$out/cg.err"
      echo "env QUILL_SCRIPT_FORMS=$way $dsrun $out/w$w.pas $(sed -n 's/^summary: //p' "$out/cg.out")" >>"$out/counts"
    done
  done
  unit=instructions
  python_in="$out/counts"
else
  n=${#cmds[@]}
  for ((k = 0; k < ${ROUNDS:-5}; k++)); do
    turned=()
    for ((j = 0; j < n; j++)); do turned+=("${cmds[$(((j + k) % n))]}"); done
    hyperfine -N --warmup 1 --runs "${RUNS:-3}" --export-json "$out/t$k.json" "${turned[@]}" >/dev/null
  done
  unit=s
  python_in="$out"
fi
python3 - "$unit" "$python_in" "$w1" "$w2" <<'PY'
import glob, json, os, statistics, sys
unit, src, w1, w2 = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
values = {}
if unit == "s":
    for f in glob.glob(os.path.join(src, "t*.json")):
        for r in json.load(open(f))["results"]:
            values.setdefault(r["command"], []).extend(r["times"])
else:
    for line in open(src):
        command, count = line.rsplit(" ", 1)
        values[command] = [int(count)]
def at(way, w):
    key = [c for c in values if ("=%s " % way) in c and c.endswith("/w%d.pas" % w)][0]
    return statistics.median(values[key])
print("%-6s %14s %14s %14s %8s" % ("way", "0 writes", "%d" % w1, "%d" % w2, "growth"))
per = {}
for way in ("plain", "fast"):
    t0, t1, t2 = at(way, 0), at(way, w1), at(way, w2)
    growth = (t2 - t0) / (t1 - t0) if t1 != t0 else float("nan")
    per[way] = (t2 - t0) / w2
    fmt = "%14.4f" if unit == "s" else "%14d"
    print(("%-6s " + fmt + " " + fmt + " " + fmt + " %8.2f") % (way, t0, t1, t2, growth))
print("writes %d to %d: growth %.2f if linear (%s)" % (w1, w2, w2 / w1, unit))
print("a write (with its read) in the plain way: %.2f times the fast way's" % (per["plain"] / per["fast"]))
PY
