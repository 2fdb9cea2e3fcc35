#!/usr/bin/env bash
# The station on the embedded demo database with simulated devices: a scale
# on TCP 127.0.0.1:4001 that keeps placing and removing a carcass half, and the
# traceability and classification services on https://127.0.0.1:8443.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

data=${DEMO_DIR:-$root/demo-data}
mkdir -p "$data"
# A demo folder of the earlier layout (one file per schema) cannot be opened: it
# is moved aside whole and the demo database made again.
if [ -f "$data/suite/suite.db" ] && ls "$data/suite"/velko*.db >/dev/null 2>&1; then
  old="$data/suite.earlier-layout.$(date +%Y%m%d%H%M%S)"
  mv "$data/suite" "$old"
  echo "The demo database in $data/suite had the earlier layout (one file per schema): moved to $old, creating a new one"
fi
if [ ! -f "$data/suite/suite.db" ]; then
  "$build/tools/suitedb/suitedb" create --sqlite "$data/suite" --demo
fi
echo "Demo database: $data/suite"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

"$build/tools/scale-sim/scale-sim" --port 4001 \
  --steps "ramp 245.5 2; settle 1; hold 4; empty 1; hold 3; ramp 238.0 2; settle 1; hold 4; empty 1; hold 3; loop" \
  >"$data/scale-sim.log" 2>&1 &
pids+=($!)
echo "Scale: TCP 127.0.0.1:4001 (log $data/scale-sim.log)"

certs="$data/certs"
[ -f "$certs/server.pem" ] || sh "$root/tools/service-sim/make-demo-cert.sh" "$certs" >/dev/null
"$build/tools/service-sim/service-sim" --cert "$certs/server.pem" --key "$certs/server.key" \
  --record "$data/service-requests.jsonl" >"$data/service-sim.log" 2>&1 &
pids+=($!)
export VELKO_CA_FILE="$certs/ca.pem"
echo "Services: https://127.0.0.1:8443 (requests in $data/service-requests.jsonl)"

"$build/src/host/pesagem-host" --sqlite "$data/suite" --module "$build/module/libPesagemDIF.so" "$@"
