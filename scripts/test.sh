#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test on both
# database engines: a throw-away PostgreSQL cluster is started for the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-test}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKO_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

work=$(mktemp -d /tmp/velko-test-XXXXXX)
chmod 755 "$work"
cleanup() {
  bash "$root/scripts/pg-cluster.sh" stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT

VELKO_TEST_PG=$(bash "$root/scripts/pg-cluster.sh" start "$work/pg")
export VELKO_TEST_PG
export VELKO_REQUIRE_PG=1
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build" --output-on-failure -j2 --timeout 900
