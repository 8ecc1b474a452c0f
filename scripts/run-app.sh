#!/usr/bin/env bash
# Installs what is missing, builds the app and the sample server, starts the
# sample server on 127.0.0.1:8443 and runs the app against it. Arguments go to
# the app (for example a mode such as `fetch URL`, or `--script FILE`). With no
# arguments the app walks its start-up, prints the screen and exits; a lone
# `-` lets a person type steps instead. KVT_PORT picks another port than
# 8443 for the sample server; the app's configuration follows it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the app writes to standard output (its answers can be piped); what
# the set-up and the build say goes to standard error.
PORT=${KVT_PORT:-8443}
if ! [[ $PORT =~ ^[0-9]+$ ]] || ((PORT < 1 || PORT > 65535)); then
  echo "KVT_PORT must be a port number (1-65535), not \"$PORT\"" >&2
  exit 2
fi
BUILD=build/app
if [ ! -x "$BUILD/kvt-tablet" ]; then
  echo "First run: installing what is missing and building the app and the sample server; the first build takes some minutes." >&2
fi
scripts/install-deps.sh >&2
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_TESTS=OFF -DKVT_BUILD_BENCH=OFF \
  -DKVT_LINK_LLD=ON "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target kvt-tablet kvt-sample-server >&2

SERVER="$BUILD/tools/sample-server/kvt-sample-server"
# Another port has a server folder (its own CA), a configuration and a data
# folder of its own: a data folder remembers the servers it was used with.
STATE=build/sample-server
CONFIG=()
DATA=build/app-data
if [ "$PORT" != 8443 ]; then
  STATE=build/server-$PORT
  DATA=build/app-data-$PORT
  mkdir -p "$STATE"
  sed "s/:8443/:$PORT/g; s|\"../build/sample-server/ca.pem\"|\"server-$PORT/ca.pem\"|" config/app.json >"build/app-$PORT.json"
  CONFIG=(--config "build/app-$PORT.json")
fi
if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
  echo "Port $PORT on 127.0.0.1 is taken by another program: set KVT_PORT to pick another port," >&2
  echo "for example KVT_PORT=9443 scripts/run-app.sh (the app's configuration follows it)." >&2
  exit 1
fi
LOG=$STATE/server.out
mkdir -p "$STATE"
"$SERVER" --port "$PORT" --state-dir "$STATE" >"$LOG" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
# Wait until it listens (it prints its port once it does).
for _ in $(seq 1 100); do
  if grep -q "port $PORT" "$LOG" 2>/dev/null; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "kvt-sample-server did not start on port $PORT (set KVT_PORT to pick another port):" >&2
    cat "$LOG" >&2
    exit 1
  fi
  sleep 0.1
done
APP=("$BUILD/kvt-tablet" "${CONFIG[@]}" --data "$DATA")
if [ $# -eq 0 ]; then
  "${APP[@]}" </dev/null
elif [ "$1" = "-" ]; then
  shift
  "${APP[@]}" "$@"
elif [ "$1" = "account" ]; then
  # The account modes read the password from standard input.
  "${APP[@]}" "$@"
else
  "${APP[@]}" "$@" </dev/null
fi
