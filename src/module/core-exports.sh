#!/usr/bin/env bash
# Writes the version script of libquillmark_core.so: the names it exports are those that its users (the
# module's and the forms' objects) leave undefined and its own objects define; everything else stays inside.
#   core-exports.sh NM OUT CORE-FILE... -- USER-FILE...
# OUT is replaced only when its text changes, so that an unchanged list relinks nothing.
set -euo pipefail
nm="$1"
out="$2"
shift 2
core=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  core+=("$1")
  shift
done
[ $# -gt 0 ] || { echo "core-exports.sh: no -- before the users' files" >&2; exit 2; }
shift
[ ${#core[@]} -gt 0 ] && [ $# -gt 0 ] || { echo "core-exports.sh: the core's files and its users' are needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
# nm names the archive members and objects it lists on lines of their own; symbols come as "VALUE TYPE NAME"
# when defined, "TYPE NAME" when not.
"$nm" -g --defined-only "${core[@]}" | awk 'NF == 3 { print $3 }' | sort -u > "$work/defined"
"$nm" -g --undefined-only "$@" | awk 'NF == 2 && ($1 == "U" || $1 == "w") { print $2 }' | sort -u > "$work/used"
comm -12 "$work/defined" "$work/used" > "$work/exported"
[ -s "$work/exported" ] || { echo "core-exports.sh: the users take nothing of the core" >&2; exit 1; }
{
  echo "# Written by src/module/core-exports.sh: what the module and the forms take of the core."
  echo "{"
  echo "  global:"
  sed 's/.*/    "&";/' "$work/exported"
  echo "  local: *;"
  echo "};"
} > "$work/map"
if ! cmp -s "$work/map" "$out"; then
  mv "$work/map" "$out"
fi
