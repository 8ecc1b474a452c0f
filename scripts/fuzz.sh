#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ with clang (in build/fuzz) and runs
# each on its seed corpus and dictionary for SECONDS (default 300) seconds:
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Any crash, sanitizer report, slow input or broken invariant fails; the
# inputs that did it are kept under build/fuzz/artifacts/<target>/.
# KVT_FUZZ_BUILD names a folder whose targets are already built (the test
# build makes them too) to run those instead.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-300}
shift || true
BUILD=${KVT_FUZZ_BUILD:-build/fuzz}
JOBS=${JOBS:-$(nproc)}

if [ -z "${KVT_FUZZ_BUILD:-}" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKVT_FUZZ=ON -DKVT_SANITIZE=ON -DKVT_BUILD_TESTS=OFF -DKVT_BUILD_BENCH=OFF >/dev/null
  # Only the fuzz targets and the libraries they link.
  cmake --build "$BUILD" --target kvt_fuzz -j "$JOBS"
fi

status=0
for binary in "$BUILD"/fuzz/kvt_fuzz_*; do
  [ -x "$binary" ] || continue
  name=${binary##*/kvt_fuzz_}
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  seeds=fuzz/corpus/$name
  work=$BUILD/corpus/$name
  artifacts=$BUILD/artifacts/$name/
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  dict=()
  case $name in
    Json*|ApiJson*|NotificationPayload*|CookieFile*|ReminderStore*) dict=(-dict=fuzz/json.dict) ;;
    Xml*) dict=(-dict=fuzz/xml.dict) ;;
    CookieHeader*) dict=(-dict=fuzz/cookie.dict) ;;
    Url*|AppCommand*|DeepLink*) dict=(-dict=fuzz/url.dict) ;;
    ResponseHeaders*) dict=(-dict=fuzz/headers.dict) ;;
    SettingsAnswer*|Model*) dict=(-dict=fuzz/model.dict) ;;
    HtmlLinks*|Sniffing*) dict=(-dict=fuzz/html.dict) ;;
    Image*) dict=(-dict=fuzz/image.dict) ;;
  esac
  log=$BUILD/$name.log
  echo "fuzzing $name for ${SECONDS_EACH}s"
  if "$binary" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$artifacts" "${dict[@]}" "$work" $( [ -d "$seeds" ] && echo "$seeds") >"$log" 2>&1; then
    grep -E "^Done|#[0-9]+.*DONE" "$log" | tail -1 || true
  else
    echo "FUZZ FAILURE in $name (log: $log, inputs: $artifacts)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
