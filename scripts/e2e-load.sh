#!/usr/bin/env bash
# Runs the end-to-end tests (label e2e) of a built tree RUNS times in a row, four at a time
# and with no second run for a test that fails, beside `stress` keeping every core busy, and
# prints a line a run: its time, the load and the tests that failed. The logs stay in
# BUILD_DIR/e2e-load/. Ends with 1 when any run had a failure.
#   scripts/e2e-load.sh [RUNS (20)] [BUILD_DIR (build-asan)]   (E2E_STRESS_CPUS: stress workers, nproc)
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build=${2:-build-asan}
command -v stress >/dev/null || { echo "stress is not installed (scripts/install-deps.sh)" >&2; exit 2; }
mkdir -p "$build/e2e-load"
export QT_QPA_PLATFORM=offscreen
stress --cpu "${E2E_STRESS_CPUS:-$(nproc)}" >/dev/null 2>&1 &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null' EXIT
status=0
for i in $(seq 1 "$runs"); do
  log="$build/e2e-load/run-$i.log"
  start=$(date +%s)
  ctest --test-dir "$build" --output-on-failure -j 4 -L e2e >"$log" 2>&1 || status=1
  failed=$(sed -n 's/^\s*[0-9]\+ - \(\S\+\) .*/\1/p' "$log" | tr '\n' ' ')
  echo "run $i: $(grep -o '[0-9]\+% tests passed.*' "$log") in $(( $(date +%s) - start )) s," \
    "load $(cut -d' ' -f1 /proc/loadavg)${failed:+; failed: $failed}"
done
exit $status
