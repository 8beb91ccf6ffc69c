#!/bin/sh
# A stand-in for the make tool. It notes how it was called (args.txt: one argument a line; env.txt: the
# progress prefix it was given, or "unset"; server.txt: the stage server it was named, or "unset";
# asked.txt: what it was told of its no-op note having been asked, or "unset"), then
# follows script.txt beside it, one command a line:
#   print TEXT   writes TEXT and a line feed
#   bytes N C    writes the character C N times, with no line feed
#   exit N       ends with exit code N
#   sleep        waits until it is stopped, and answers the stop with exit code 0
# At the end of the script it exits with 0.
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/args.txt"
printf '%s' "${VXQ_PROGRESS_PFX-unset}" > "$here/env.txt"
printf '%s' "${QUILLMARK_STAGE_SERVER-unset}" > "$here/server.txt"
printf '%s' "${ZVT_NOTE_ASKED-unset}" > "$here/asked.txt"
while IFS= read -r line; do
  case "$line" in
    "print "*) printf '%s\n' "${line#print }" ;;
    "bytes "*)
      count=${line#bytes }
      head -c "${count% *}" /dev/zero | tr '\0' "${count#* }"
      ;;
    "exit "*) exit "${line#exit }" ;;
    sleep)
      trap 'exit 0' TERM
      while :; do sleep 0.05; done
      ;;
  esac
done < "$here/script.txt"
exit 0
