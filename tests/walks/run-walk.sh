#!/usr/bin/env bash
# Runs one role walk inside a session of its own: its own session bus, keyring (kept in a throw-away folder)
# and virtual display, whatever session the caller is in.
#   bash tests/walks/run-walk.sh PROGRAM --role KEY
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
SESSION="$(mktemp -d /tmp/tavrin-walk-session-XXXXXX)"
trap 'rm -rf "$SESSION"' EXIT
mkdir -p "$SESSION/runtime" "$SESSION/data"
env -u TAVRIN_IN_SESSION -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY \
  XDG_RUNTIME_DIR="$SESSION/runtime" XDG_DATA_HOME="$SESSION/data" TAVRIN_FORCE_XVFB=1 \
  bash "$ROOT/scripts/with-session" "$@"
