#!/usr/bin/env bash
# Checks beyond the unit tests, run by scripts/test.sh (with the test build
# folder as $1, unused here): every libFuzzer target under fuzz/, built with
# clang and run briefly on its seeds (scripts/fuzz.sh runs them longer), and
# the threaded tests under ThreadSanitizer (scripts/tsan.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
scripts/fuzz.sh "${KVT_FUZZ_SECONDS:-5}" || status=1
scripts/tsan.sh || status=1
exit $status
