#!/usr/bin/env bash
# Builds the test programs whose code runs on several threads (work queues
# and the run loop, the HTTP transport against the in-process sample server,
# both HTTP clients) with clang's ThreadSanitizer in build/tsan, and runs them.
# Any report fails; scripts/tsan.supp lists the few suppressions, each naming
# one function with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/tsan
JOBS=${JOBS:-$(nproc)}
# Each program with the gtest filter of the tests it runs here.
RUNS=(
  "kvt_platform_core_tests *"
  "kvt_platform_net_tests *"
  "kvt_foundation_tests *"
)
TARGETS=()
for run in "${RUNS[@]}"; do TARGETS+=("${run%% *}"); done

start=$(date +%s)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKVT_TSAN=ON -DKVT_SANITIZE=OFF -DKVT_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
built=$(date +%s)

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
status=0
for run in "${RUNS[@]}"; do
  target=${run%% *}
  filter=${run#* }
  echo "ThreadSanitizer: $target ($filter)"
  if ! "$BUILD/tests/$target" --gtest_brief=1 "--gtest_filter=$filter" >"$BUILD/$target.log" 2>&1; then
    echo "TSAN FAILURE in $target (log: $BUILD/$target.log)"
    grep -E -A 30 "WARNING: ThreadSanitizer|\[  FAILED  \]" "$BUILD/$target.log" | head -n 80
    status=1
  fi
done
echo "ThreadSanitizer: built in $((built - start)) s, ran in $(($(date +%s) - built)) s"
exit $status
