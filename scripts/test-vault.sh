#!/usr/bin/env bash
# Runs the vault check against a real keyring: a private D-Bus session, a throwaway HOME and
# XDG_RUNTIME_DIR, and a gnome-keyring daemon with an empty-password login keyring. Nothing
# outside the temporary folder is touched; the daemon ends with its bus.
set -euo pipefail
check=${1:?usage: test-vault.sh PATH-TO-CHECK}
if [[ -z ${PALVENTO_IN_PRIVATE_BUS:-} ]]; then
  tmp=$(mktemp -d /tmp/palvento-vault.XXXXXX)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -m 0700 "$tmp/home" "$tmp/run"
  status=0
  PALVENTO_IN_PRIVATE_BUS=1 HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share" \
    timeout 50 dbus-run-session -- "$0" "$check" || status=$?
  exit $status
fi
# Inside the private session. `echo ''` (one newline) makes the login keyring; an empty stdin does not.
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
# An entry written by another program under the same target, holding bytes that are not UTF-8.
if command -v secret-tool >/dev/null; then
  printf '\xc3\x28' | secret-tool store --label=foreign target session-refresh.Quorvel
  "$check" foreign-bad-entry
elif [[ ${CI:-} == true || ${CI:-} == 1 ]]; then
  echo "secret-tool is not installed: CI must install libsecret-tools (scripts/setup.sh)"; exit 1
else
  echo "secret-tool is not installed: the foreign-entry check is skipped"
fi
