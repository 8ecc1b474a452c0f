#!/usr/bin/env bash
# Installs what is missing, builds every test, the app and every fuzz target
# once with clang's AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# them all (scripts/extra-checks.sh adds the fuzz runs, the ThreadSanitizer
# build and run, and the benchmarks' build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=build/test
JOBS=${JOBS:-$(nproc)}
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Line tables only: sanitizer reports keep their files and lines, and the
# objects and binaries are a fraction of the size. The libraries also get the
# fuzzer's coverage hooks, so the fuzz targets link them from this build
# instead of a third build of their own. lld links the large sanitized
# programs in a fraction of the time. Unity builds compile each library's and
# test program's sources in batches: the templates and inline code they share
# are compiled once a batch instead of once a file, about half the time.
# A folder configured by another compiler starts afresh.
if ! grep -qsE '^CMAKE_CXX_COMPILER:[A-Z]+=(.*/)?clang\+\+$' "$BUILD/CMakeCache.txt"; then rm -rf "$BUILD"; fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKVT_LINK_LLD=ON -DKVT_PCH=ON -DCMAKE_UNITY_BUILD=ON "${LAUNCHER[@]}" \
  -DKVT_SANITIZE=ON -DKVT_FUZZ=ON -DKVT_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"
# A CI machine builds here once and its disk may be short: the objects and
# archives go before the other build starts (the programs stay).
if [ -n "${KVT_CI:-}" ]; then find "$BUILD" \( -name '*.o' -o -name '*.a' \) -delete; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
if [ -x scripts/extra-checks.sh ]; then scripts/extra-checks.sh "$BUILD" || status=$?; fi
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS") || status=$?
exit $status
