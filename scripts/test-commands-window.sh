#!/usr/bin/env bash
# Runs the window check of the native and plug-in commands: a private X display, a private D-Bus
# session with its own keyring, and a throwaway HOME. Skips (exit 77) when Xvfb is missing, except
# under CI=true, which installs it: there that fails.
set -euo pipefail
check=${1:?usage: test-commands-window.sh PATH-TO-CHECK}
if [[ -z ${PALVENTO_IN_PRIVATE_BUS:-} ]]; then
  if ! command -v Xvfb >/dev/null; then
    [[ ${CI:-} == true || ${CI:-} == 1 ]] && { echo "Xvfb is not installed: CI must install it (scripts/setup.sh)"; exit 1; }
    echo "Xvfb is not installed: skipped"; exit 77
  fi
  tmp=$(mktemp -d /tmp/palvento-window.XXXXXX)
  mkdir -m 0700 "$tmp/home" "$tmp/run"
  display=$((200 + RANDOM % 500))
  Xvfb ":$display" -screen 0 1440x900x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$tmp"' EXIT
  for _ in $(seq 150); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
  [[ -e /tmp/.X11-unix/X$display ]] || { echo "Xvfb did not start on :$display"; cat "$tmp/xvfb.log"; exit 1; }
  status=0
  PALVENTO_IN_PRIVATE_BUS=1 DISPLAY=":$display" HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" \
    XDG_DATA_HOME="$tmp/home/.local/share" XDG_CONFIG_HOME="$tmp/home/.config" \
    timeout 90 dbus-run-session -- "$0" "$check" || status=$?
  exit $status
fi
echo '' | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
# The daemon goes with the test even if the bus outlives us.
# The daemon may take a moment to claim its bus name on a loaded machine: wait, never abort on it.
keyring_pid=
for _ in $(seq 50); do
  keyring_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null | awk '/uint32/ {print $2}' || true)
  [[ -n $keyring_pid ]] && break
  sleep 0.1
done
trap '[[ -n ${keyring_pid:-} ]] && kill "$keyring_pid" 2>/dev/null || true' EXIT
"$check"
