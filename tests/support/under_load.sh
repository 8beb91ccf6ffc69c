#!/usr/bin/env bash
# Runs tests again and again while every core is busy, to show that they wait for what they need rather than
# for a time: one busy process per core (stress-ng --cpu when installed, else busy shell loops), ended by
# their pids when the rounds are done. Prints one line per round and a total; exits 1 when any round failed.
#
# Usage: tests/support/under_load.sh [-b BUILD] [-n ROUNDS] [-j JOBS] [-l LOG] [-- CTEST_ARGUMENTS...]
#        tests/support/under_load.sh -x [-n ROUNDS] [-l LOG] -- COMMAND [ARGUMENT...]
#   -b BUILD   the build folder (default: build)
#   -n ROUNDS  how many times (default: 20)
#   -j JOBS    ctest's parallel jobs (default: 2, as the preset)
#   -l LOG     a folder for each round's ctest output (default: a new folder under /tmp)
#   -x         each round runs COMMAND (a test binary with its --gtest_filter, say) in place of ctest
#   CTEST_ARGUMENTS select the tests (default: the window tests and those that wait on timers, children and
#   sockets, see below); none but "--" runs the whole suite.
set -u
cd "$(dirname "$0")/../.."
build=build rounds=20 jobs=2 log= command=0
# A "--" with nothing after it asks for the whole suite; getopts takes the "--" itself, so look before it runs.
whole=0
[ $# -gt 0 ] && [ "${!#}" = "--" ] && whole=1
while getopts b:n:j:l:x option; do
  case $option in
    x) command=1 ;;
    b) build=$OPTARG ;;
    n) rounds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) log=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift
if [ $command -eq 0 ] && [ $# -eq 0 ] && [ $whole -eq 0 ]; then
  # The end-to-end binary (qhost's windows, builds, signals), the other tests that open real windows or drive
  # qhost, and those that wait on a timer, a child process or a socket.
  windows='DesignVerbsTest|Docs|Readme|HostileInput|MainJobTest|OptionRowsMouse|OptionWindows|OptionMonkeys|QhostOutputs|PrivateDisplay|ProjectOptionsWindow|ScriptFormWindow|QhostFlow|QhostFlowEdit|QhostFlowEditWindow|QhostVendorFlow|QhostJtag|MessageBox|TreeListMouse|OptionPageMouse|DesktopServices|OptionsForm|OutputDialogs|ScriptForms|QhostScript|OptionsDialog|FilesWithOptions|ScriptDialogForms|ManageListForm|AcrobatReaderWarning'
  waits='ProcessTest|LocalIpcTest|IpcFolderTest|ConsoleAppWrapperTest|Processes|SollentTest|IPCServerTest|ZvtJobs|ZvtSignal|ZvtDiagnostics|StopRequest|ExecutorTest|ModuleUnload|ModuleLibrary|HighResTimer|Navigation|SiblingModules|PdfDocuments|LoadedPrograms'
  set -- -R "^($windows|$waits)\."
fi
[ -n "$log" ] || log=$(mktemp -d "${TMPDIR:-/tmp}/quill-under-load.XXXXXX")
mkdir -p "$log"

cores=$(nproc)
busy=()
stop_load() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null; done
  busy=()
}
trap stop_load EXIT
trap 'exit 143' TERM INT HUP
if command -v stress-ng >/dev/null; then
  stress-ng --cpu "$cores" --quiet >/dev/null 2>&1 &
  busy+=($!)
else
  for _ in $(seq "$cores"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
  done
fi
echo "load: $cores busy processes; logs in $log; load average now: $(cut -d' ' -f1-3 /proc/loadavg)"

failed_rounds=0 total_tests=0 total_failed=0
for round in $(seq "$rounds"); do
  start=$SECONDS
  if [ $command -eq 1 ]; then
    "$@" >"$log/round-$round.log" 2>&1
    status=$?
    # GoogleTest's own summary lines
    ran=$(grep -oE '^\[==========\] [0-9]+ tests? from .* ran' "$log/round-$round.log" | awk '{s += $2} END {print s + 0}')
    bad=$(grep -cE '^\[  FAILED  \] [^ ]+\.[^ ]+$' "$log/round-$round.log")
    summary="$((ran - bad)) of $ran passed"
  else
    ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure "$@" >"$log/round-$round.log" 2>&1
    status=$?
    summary=$(grep -E '^[0-9]+% tests passed' "$log/round-$round.log" | tail -n 1)
    ran=$(sed -nE 's/.* out of ([0-9]+)$/\1/p' <<<"$summary")
    bad=$(sed -nE 's/.*, ([0-9]+) tests failed out of.*/\1/p' <<<"$summary")
  fi
  total_tests=$((total_tests + ${ran:-0}))
  total_failed=$((total_failed + ${bad:-0}))
  if [ $status -ne 0 ]; then
    failed_rounds=$((failed_rounds + 1))
    echo "round $round: FAILED ($summary) in $((SECONDS - start)) s, load $(cut -d' ' -f1 /proc/loadavg)"
    sed -n '/The following tests FAILED/,$p' "$log/round-$round.log"
    grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+ \(' "$log/round-$round.log"
  else
    echo "round $round: passed (${ran:-0} tests) in $((SECONDS - start)) s, load $(cut -d' ' -f1 /proc/loadavg)"
  fi
done
echo "total: $rounds rounds, $failed_rounds failed; $total_tests test runs, $total_failed failed"
[ $failed_rounds -eq 0 ]
