#!/usr/bin/env bash
# Installs what is missing, builds every test once with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=build/test
JOBS=$(nproc)
# Line tables only: sanitizer reports keep their files and lines, and the
# objects and binaries are a fraction of the size.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DKVT_SANITIZE=ON -DKVT_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# A CI machine builds here once and its disk may be short: the objects and
# archives go before the other sanitizer builds start (the programs stay).
if [ -n "${KVT_CI:-}" ]; then find "$BUILD" \( -name '*.o' -o -name '*.a' \) -delete; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
if [ -x scripts/extra-checks.sh ]; then scripts/extra-checks.sh "$BUILD" || status=$?; fi
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS") || status=$?
exit $status
