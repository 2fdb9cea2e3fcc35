#!/bin/sh
# Starts the service simulator for the demo database (its ECOTRACE and
# classification registrations point at https://127.0.0.1:8443).
# Usage: run-demo.sh <build folder> [certificate folder]
# The station trusts the simulator's CA through VELKO_CA_FILE (printed below).
# Control (plain HTTP, loopback): curl -d '{"target":"ecotrace-operation","kind":"status","status":500}' \
#   http://127.0.0.1:8444/behaviour ; curl -X POST http://127.0.0.1:8444/down ; .../up ; .../reset ;
#   curl http://127.0.0.1:8444/requests
set -eu
build=${1:?usage: run-demo.sh <build folder> [certificate folder]}
certs=${2:-${XDG_RUNTIME_DIR:-/tmp}/velko-service-sim}
here=$(dirname "$0")
if [ ! -f "$certs/server.pem" ]; then
  "$here/make-demo-cert.sh" "$certs"
fi
echo "export VELKO_CA_FILE=$certs/ca.pem"
exec "$build/tools/service-sim/service-sim" --cert "$certs/server.pem" --key "$certs/server.key" \
  --record "$certs/requests.jsonl"
