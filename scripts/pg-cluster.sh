#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL cluster on a free loopback port.
#   pg-cluster.sh start DIR   -> prints the libpq connection string
#   pg-cluster.sh stop DIR
#   pg-cluster.sh restart DIR (as an upgrade or maintenance would: sessions end)
#   pg-cluster.sh standby PRIMARY_DIR DIR -> a streaming standby of PRIMARY_DIR's
#                                            cluster; prints its connection string
#   pg-cluster.sh promote DIR (the standby becomes a primary)
# Runs the server as the unprivileged "postgres" user when started as root.
set -euo pipefail

cmd=${1:?start|stop}
dir=${2:?cluster folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$bindir/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

start_server() {  # DIR PORT
  as_pg "$bindir/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $2 -k $1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$1/server.log" >&2; exit 1; }
}

case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    as_pg "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    # One role must give its password: the tests of libpq's own password sources use it.
    as_pg sed -i '1i host all velko_senha 127.0.0.1/32 scram-sha-256' "$dir/data/pg_hba.conf"
  fi
  port=$(free_port)
  start_server "$dir" "$port"
  echo "host=127.0.0.1 port=$port user=postgres dbname=postgres"
  ;;
restart)
  as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 60 restart >/dev/null
  ;;
standby)
  target=${3:?standby folder}
  primary_port=$(sed -n 4p "$dir/data/postmaster.pid")
  mkdir -p "$target"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$target"
  as_pg "$bindir/pg_basebackup" -h 127.0.0.1 -p "$primary_port" -U postgres -D "$target/data" -R -X stream \
    >"$target/basebackup.log" 2>&1 || { cat "$target/basebackup.log" >&2; exit 1; }
  port=$(free_port)
  start_server "$target" "$port"
  echo "host=127.0.0.1 port=$port user=postgres dbname=postgres"
  ;;
promote)
  as_pg "$bindir/pg_ctl" -D "$dir/data" -w -t 60 promote >/dev/null
  ;;
stop)
  [ -f "$dir/data/postmaster.pid" ] && as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  ;;
*)
  echo "usage: $0 start|stop|restart|promote DIR, or standby PRIMARY_DIR DIR" >&2; exit 2 ;;
esac
