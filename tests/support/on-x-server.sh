#!/usr/bin/env bash
# Runs a test program against a real X server of its own (Xvfb), on Qt's
# xcb platform; exits 77 (skipped) when there is no Xvfb.
set -euo pipefail
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The server picks a free display and writes its number to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$work/display" 2>"$work/server.log" &
server=$!
read -r -t 20 number <"$work/display" || { echo "Xvfb did not start"; cat "$work/server.log"; exit 1; }
# The X keyboard library reads the names of its keymap with strndup past
# their ends: strict string checks would stop every run at Qt's start.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
