#!/usr/bin/env bash
# Checks beyond the unit tests, run by scripts/test.sh (with the test build
# folder as $1, unused here): every libFuzzer target under fuzz/, built with
# clang and run briefly on its seeds (scripts/fuzz.sh runs them longer).
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/fuzz.sh "${KVT_FUZZ_SECONDS:-5}"
