# Sourced by the compositor launchers beside it: starts the tests' private
# session bus from dbus/session.conf.in, as gtk_session does, so that a
# command sees only the services of dbus/services/ and those it starts.
#
#   start_hermetic_bus DIR   the bus listens in DIR and logs to DIR/dbus.log;
#                            exports DBUS_SESSION_BUS_ADDRESS and sets
#                            hermetic_bus to the daemon's process group
#   stop_hermetic_bus        ends the daemon and the services it started

start_hermetic_bus() {
  local dir=$1 support config address="" fd
  support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  config=$(<"$support/dbus/session.conf.in")
  config=${config//@SESSION_DIR@/$dir}
  config=${config//@SERVICE_DIR@/$support/dbus/services}
  printf '%s\n' "$config" >"$dir/session.conf"
  exec {fd}< <(exec setsid dbus-daemon --nofork --nopidfile --nosyslog --config-file="$dir/session.conf" \
    --print-address=3 3>&1 >"$dir/dbus.log" 2>&1)
  hermetic_bus=$!
  read -r -u "$fd" address || true
  exec {fd}<&-
  if [ -z "$address" ]; then
    cat "$dir/dbus.log" >&2
    echo "$(basename "$0"): the D-Bus daemon did not start" >&2
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS=$address
  unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_WINDOWID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE
}

stop_hermetic_bus() {
  if [ -n "${hermetic_bus:-}" ]; then
    kill -- -"$hermetic_bus" 2>/dev/null || kill "$hermetic_bus" 2>/dev/null || true
    wait "$hermetic_bus" 2>/dev/null || true
    hermetic_bus=""
  fi
}
