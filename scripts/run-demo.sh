#!/usr/bin/env bash
# The station on the embedded demo database with simulated devices: a scale
# on TCP that keeps placing and removing a carcass half, a badge scanner on a
# pseudo-terminal, the traceability and classification services over HTTPS and
# a label printer on a device node. --scripted: a plant day runs by itself.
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
# So is a demo database of an earlier layout version (PRAGMA user_version; the
# version this build opens is kLayoutVersion in src/db/SqliteDialect.h).
layout=$(sed -n 's/.*kLayoutVersion = \([0-9]*\);.*/\1/p' "$root/src/db/SqliteDialect.h")
if [ -f "$data/suite/suite.db" ]; then
  found=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect("file:"+sys.argv[1]+"?mode=ro", uri=True).execute("PRAGMA user_version").fetchone()[0])' "$data/suite/suite.db" 2>/dev/null || echo unknown)
  if [ "$found" != "$layout" ]; then
    old="$data/suite.layout-$found.$(date +%Y%m%d%H%M%S)"
    mv "$data/suite" "$old"
    echo "The demo database in $data/suite had layout $found (this build opens $layout): moved to $old, creating a new one"
  fi
fi
if [ ! -f "$data/suite/suite.db" ]; then
  "$build/tools/suitedb/suitedb" create --sqlite "$data/suite" --demo
fi

# The simulators (scale, badge scanner, services, label printer) are started
# and stopped by the host (--simulators); their logs and records go to plant/.
# With --scripted the host runs a plant day by itself on a fresh demo database
# of today and prints its summary.
suite="$data/suite"
plant="$data/plant"
for a in "$@"; do
  if [ "$a" = "--scripted" ]; then
    rm -rf "$data/plant-day"
    suite="$data/plant-day/suite"
    plant="$data/plant-day/plant"
    # No display: the station runs offscreen (its screenshot is still taken).
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
  fi
done
echo "Demo database: $suite"
exec "$build/src/host/pesagem-host" --sqlite "$suite" --module "$build/module/libPesagemDIF.so" \
  --tools "$build/tools" --simulators "$plant" "$@"
