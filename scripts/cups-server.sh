#!/usr/bin/env bash
# A private CUPS scheduler for tests and benchmarks, on its own folder and a
# free loopback port; the machine's own print system is left alone.
#   start DIR            starts it (if not running) and prints HOST:PORT
#   queue DIR NAME URI   adds a raw queue (no driver) for the device URI
#   remove DIR NAME      deletes the queue NAME
#   default DIR NAME     makes NAME the default destination
#   reject DIR NAME      makes NAME refuse new jobs
#   accept DIR NAME      makes NAME take new jobs again
#   restart DIR          stops it and starts it again on the same port and queues
#   stop DIR             stops it and removes DIR
set -euo pipefail
cmd=${1:?usage: cups-server.sh start|queue|remove|default|reject|accept|restart|stop DIR ...}
dir=${2:?folder}

server() { cat "$dir/server"; }

stop_server() {
  if [ -f "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}

# Starts cupsd on the configuration in $dir and waits until it answers.
launch() {
  # Its own session, so that it outlives the shell that started it.
  setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >> "$dir/log/cupsd.out" 2>&1 < /dev/null &
  echo $! > "$dir/pid"
  for _ in $(seq 100); do
    if lpstat -h "$(server)" -r 2>/dev/null | grep -q "is running"; then
      server
      return 0
    fi
    sleep 0.1
  done
  echo "cupsd did not start; see $dir/log" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  return 1
}

case "$cmd" in
start)
  if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    server
    exit 0
  fi
  mkdir -p "$dir"/{spool/tmp,cache,state,log,ppd}
  chmod 755 "$dir" "$dir"/*
  chmod 1777 "$dir/spool/tmp"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  run_user=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    run_user=lp
    chown -R lp:lp "$dir/spool" "$dir/cache" "$dir/log"
  fi
  cat > "$dir/cups-files.conf" <<CONF
User $run_user
Group $(id -gn "$run_user")
SystemGroup $(id -gn)
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
FileDevice No
CONF
  cat > "$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Browsing Off
LogLevel ${VELKO_CUPS_LOGLEVEL:-warn}
DefaultAuthType None
WebInterface No
MaxJobs 0
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  echo "127.0.0.1:$port" > "$dir/server"
  launch
  ;;
restart)
  stop_server
  launch > /dev/null
  ;;
queue)
  name=${3:?queue name}
  uri=${4:?device uri}
  lpadmin -h "$(server)" -p "$name" -v "$uri" -E
  ;;
remove)
  lpadmin -h "$(server)" -x "${3:?queue name}"
  ;;
default)
  lpadmin -h "$(server)" -d "${3:?queue name}"
  ;;
reject)
  cupsreject -h "$(server)" "${3:?queue name}"
  ;;
accept)
  cupsaccept -h "$(server)" "${3:?queue name}"
  ;;
stop)
  stop_server
  rm -rf "$dir"
  ;;
*)
  echo "unknown command $cmd" >&2
  exit 2
  ;;
esac
