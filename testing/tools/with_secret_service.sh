#!/bin/sh
# Runs a command with a Secret Service of its own: a private D-Bus session
# and an unlocked login keyring (empty password) in a temporary HOME that is
# removed afterwards. The command sees ORVANTA_SECRET_SERVICE=1; its exit
# status is the script's.
set -eu
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "with_secret_service: $tool is missing (scripts/install-deps installs it)" >&2
    exit 1
  fi
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ORVANTA_SECRET_SERVICE=1
# The password must end in a newline, or no login keyring is created. The
# keyring does not always leave with the bus, so it is stopped by the
# process id that the bus gives for its name.
dbus-run-session -- sh -c '
  echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  status=0
  "$@" || status=$?
  pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets \
          2>/dev/null | sed -n "s/.*uint32 //p")
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  exit $status' sh "$@"
