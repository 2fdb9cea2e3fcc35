#!/usr/bin/env bash
# The station on the embedded demo database with simulated devices.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

data=${DEMO_DIR:-$root/demo-data}
if [ ! -f "$data/suite/suite.db" ]; then
  mkdir -p "$data"
  "$build/tools/suitedb/suitedb" create --sqlite "$data/suite" --demo
fi
echo "Demo database: $data/suite"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -x "$build/tools/scale-sim/scale-sim" ]; then
  "$build/tools/scale-sim/scale-sim" --tcp 4001 --demo >"$data/scale-sim.log" 2>&1 &
  pids+=($!)
fi

if [ -x "$build/src/host/pesagem-host" ]; then
  "$build/src/host/pesagem-host" --sqlite "$data/suite" --module "$build/src/station/libPesagemDIF.so" "$@"
else
  echo "The station is not built yet; the demo database is ready."
fi
