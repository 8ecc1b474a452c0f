#!/usr/bin/env bash
# Builds the test programs whose code runs on several threads (work queues
# and the run loop, the HTTP transport against the in-process sample server,
# both HTTP clients, and the shell, screen and account programs that run many
# requests at once) with clang's ThreadSanitizer in build/tsan, and runs them.
# The app binary those tests start is built the same way, so it is checked
# too. KVT_TSAN_BENCH=1 builds the benchmarks here as well (not run) so they
# keep compiling. Any report fails; scripts/tsan.supp lists the few
# suppressions, each naming one function with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/tsan
JOBS=${JOBS:-$(nproc)}
# Each program with the gtest filter of the tests it runs here, longest first.
RUNS=(
  "kvt_shell_tests *"
  "kvt_browse_tests *"
  "kvt_livetv_tests *"
  "kvt_product_tests *"
  "kvt_features_account_tests *"
  "kvt_account_tests *"
  "kvt_grid_tests *"
  "kvt_foundation_tests *"
  "kvt_platform_net_tests *"
  "kvt_platform_core_tests *"
)
TARGETS=(kvt-tablet)
for run in "${RUNS[@]}"; do TARGETS+=("${run%% *}"); done
if [ -n "${KVT_TSAN_BENCH:-}" ]; then TARGETS+=(kvt_bench); fi
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

start=$(date +%s)
# A folder configured by another compiler starts afresh. Unoptimised, with
# the standard headers precompiled and sources compiled in batches (as the
# test build): on a small machine the compile costs far more than the slower
# run it gives.
if ! grep -qsE '^CMAKE_CXX_COMPILER:[A-Z]+=(.*/)?clang\+\+$' "$BUILD/CMakeCache.txt"; then rm -rf "$BUILD"; fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKVT_LINK_LLD=ON -DKVT_PCH=ON -DCMAKE_UNITY_BUILD=ON \
  "${LAUNCHER[@]}" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1" \
  -DKVT_TSAN=ON -DKVT_SANITIZE=OFF -DKVT_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
built=$(date +%s)

# Reports go to one file per process, so that those of the app binaries the
# tests start (their standard error is often discarded) are seen as well.
REPORTS=$BUILD/reports
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# One program per job at a time: much of a run waits on its servers.
runOne() {
  local target=$1 filter=$2 rc=0
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp log_path=$PWD/$REPORTS/$target" \
    "$BUILD/tests/$target" --gtest_brief=1 "--gtest_filter=$filter" >"$BUILD/$target.log" 2>&1 || rc=$?
  echo $rc >"$BUILD/$target.status"
}
for run in "${RUNS[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  echo "ThreadSanitizer: ${run%% *} (${run#* })"
  runOne "${run%% *}" "${run#* }" &
done
wait
status=0
for run in "${RUNS[@]}"; do
  target=${run%% *}
  if [ "$(cat "$BUILD/$target.status")" != 0 ] || compgen -G "$REPORTS/$target.*" >/dev/null; then
    echo "TSAN FAILURE in $target (log: $BUILD/$target.log, reports: $REPORTS/$target.*)"
    grep -E -A 30 "\[  FAILED  \]" "$BUILD/$target.log" | head -n 40 || true
    for report in "$REPORTS/$target".*; do
      [ -e "$report" ] && head -n 60 "$report"
    done
    status=1
  fi
done
echo "ThreadSanitizer: built in $((built - start)) s, ran in $(($(date +%s) - built)) s"
exit $status
