#!/usr/bin/env bash
# Installs what is missing, builds the app and the sample server, starts the
# sample server on 127.0.0.1:8443 and runs the app against it. Arguments go to
# the app (for example a mode such as `fetch URL`, or `--script FILE`). With no
# arguments the app walks its start-up, prints the screen and exits; a lone
# `-` lets a person type steps instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the app writes to standard output (its answers can be piped); what
# the set-up and the build say goes to standard error.
scripts/install-deps.sh >&2
BUILD=build/app
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_TESTS=OFF -DKVT_BUILD_BENCH=OFF \
  -DKVT_LINK_LLD=ON "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target kvt-tablet kvt-sample-server >&2

SERVER="$BUILD/tools/sample-server/kvt-sample-server"
LOG=build/sample-server/server.out
mkdir -p build/sample-server
"$SERVER" --port 8443 >"$LOG" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
# Wait until it listens (it prints its port once it does).
for _ in $(seq 1 100); do
  if grep -q "port 8443" "$LOG" 2>/dev/null; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "kvt-sample-server did not start:" >&2
    cat "$LOG" >&2
    exit 1
  fi
  sleep 0.1
done
if [ $# -eq 0 ]; then
  "$BUILD/kvt-tablet" --data build/app-data </dev/null
elif [ "$1" = "-" ]; then
  shift
  "$BUILD/kvt-tablet" --data build/app-data "$@"
elif [ "$1" = "account" ]; then
  # The account modes read the password from standard input.
  "$BUILD/kvt-tablet" --data build/app-data "$@"
else
  "$BUILD/kvt-tablet" --data build/app-data "$@" </dev/null
fi
