#!/usr/bin/env bash
# Checks beyond the unit tests, run by scripts/test.sh with its build folder
# as $1: every libFuzzer target under fuzz/, which that build holds, run
# briefly on its seeds (scripts/fuzz.sh runs them longer), the threaded tests
# under ThreadSanitizer (scripts/tsan.sh), and the benchmarks, which
# are only built there (bench/run.sh measures them in Release).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
KVT_FUZZ_BUILD=${1:-} scripts/fuzz.sh "${KVT_FUZZ_SECONDS:-5}" || status=1
KVT_TSAN_BENCH=1 scripts/tsan.sh || status=1
exit $status
