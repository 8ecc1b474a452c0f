#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) and runs them all, each
# printing medians of repeated samples and its ratio to each peer measured in
# the same run; ends with one table of every ratio. Extra arguments go to
# every benchmark (e.g. --benchmark_filter=twitter).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KVT_BENCH_BUILD:-build/release}
REPS=${KVT_BENCH_REPETITIONS:-15}
if [ -z "${KVT_BENCH_DATA:-}" ]; then
  for dir in ../shared/bench-data ../../shared/bench-data; do
    if [ -d "$dir" ]; then export KVT_BENCH_DATA=$(cd "$dir" && pwd); break; fi
  done
fi
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVT_SANITIZE=OFF \
  -DKVT_BUILD_TESTS=OFF -DKVT_BUILD_BENCH=ON "${LAUNCHER[@]}" >/dev/null
benches=$(cd bench && ls *.cpp | sed 's/\.cpp$//')
cmake --build "$BUILD" -j "${KVT_BENCH_JOBS:-$(nproc)}" --target $(for b in $benches; do echo kvt_bench_$b; done)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for b in $benches; do
  echo "== $b"
  "$BUILD/bench/kvt_bench_$b" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true "$@" \
    | tee -a "$log" || status=1
  echo
done
echo "== ratio of ours to each peer, from the medians of this run (above 1: ours is faster)"
grep '^= ' "$log" | sed 's/^= //' || true
exit $status
