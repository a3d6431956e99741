# shellcheck shell=bash
# The one polling wait of the shell launchers and checks, to source:
#
#   poll_until SECONDS COMMAND...      (SECONDS whole)
#
# runs COMMAND at once and then every PB_POLL_STEP seconds (0.025 unless set)
# until it succeeds, or until SECONDS have passed on the monotonic clock
# (however long each try takes). Status 0 once COMMAND succeeds; 1 at the
# deadline. A COMMAND status of 2 or more ends the wait at once with that
# status: what it waits for can no longer come (the process it watches ended).
# The pause is between tries of a positive sign, never the proof of an absence.

# Milliseconds on the monotonic clock (the kernel's uptime).
monotonic_ms() {
  local up
  read -r up _ </proc/uptime
  echo $((${up%.*} * 1000 + 10#${up#*.} * 10))
}

poll_until() {
  local seconds=$1 status
  shift
  local until=$(($(monotonic_ms) + ${seconds%.*} * 1000))
  while :; do
    status=0
    "$@" || status=$?
    [ "$status" -eq 0 ] && return 0
    [ "$status" -ge 2 ] && return "$status"
    [ "$(monotonic_ms)" -lt "$until" ] || return 1
    sleep "${PB_POLL_STEP:-0.025}"
  done
}
