#!/usr/bin/env bash
# Checks beyond the unit tests, run by scripts/test.sh (with the test build
# folder as $1, unused here): the libFuzzer targets of the JSON reader, the
# XML reader and the answer sniffing, built with clang in build/fuzz and run
# for a bounded time each on their seed corpus. Any crash, sanitizer report,
# slow input or broken invariant fails.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/fuzz
SECONDS_EACH=${KVT_FUZZ_SECONDS:-30}
JOBS=$(nproc)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKVT_FUZZ=ON -DKVT_SANITIZE=ON -DKVT_BUILD_TESTS=OFF -DKVT_BUILD_BENCH=OFF >/dev/null
# Only the fuzz targets and the libraries they link.
cmake --build "$BUILD" --target kvt_fuzz -j "$JOBS"

status=0
for binary in "$BUILD"/fuzz/kvt_fuzz_*; do
  [ -x "$binary" ] || continue
  name=${binary##*/kvt_fuzz_}
  seeds=fuzz/corpus/$name
  work=$BUILD/corpus/$name
  artifacts=$BUILD/artifacts/$name/
  rm -rf "$work" "$artifacts"
  mkdir -p "$work" "$artifacts"
  dict=()
  case $name in
    Json*) dict=(-dict=fuzz/json.dict) ;;
    Xml*) dict=(-dict=fuzz/xml.dict) ;;
  esac
  log=$BUILD/$name.log
  echo "fuzzing $name for ${SECONDS_EACH}s"
  if "$binary" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$artifacts" "${dict[@]}" "$work" "$seeds" >"$log" 2>&1; then
    grep -E "^Done|#[0-9]+.*DONE" "$log" | tail -1 || true
  else
    echo "FUZZ FAILURE in $name (log: $log, inputs: $artifacts)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
