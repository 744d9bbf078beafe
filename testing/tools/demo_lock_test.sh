#!/usr/bin/env bash
# One demo at a time (scripts/demo): while a demo holds its build's lock, a
# second start says so and ends before it installs, builds or touches
# anything; a lock file that a demo which ended left behind stops nobody.
# The tools a demo runs past its guard are stand-ins here that only note
# their call and fail, so that no case builds or installs anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
holders=()
trap 'for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT

mkdir "$scratch/bin"
for tool in dpkg-query apt-get sudo node npm cmake ninja; do
  printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$tool" "$scratch/calls" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done

# A running demo: holds the lock of its build's lock file, which names its
# port, until it is killed.
hold_lock() { # <build> <port>
  local ready=$scratch/held.$RANDOM
  mkdir -p "$1"
  bash -c 'exec {fd}<>"$1/demo.lock"; flock -n "$fd"; echo "$2" >"$1/demo.lock"; touch "$3"
           exec sleep infinity' sh "$1" "$2" "$ready" &
  holders+=("$!")
  # The lock is held once the holder says so (a generous bound).
  for _ in $(seq 600); do [ -e "$ready" ] && return 0; sleep 0.05; done
  echo "FAIL: the stand-in demo did not take its lock" >&2
  exit 1
}
# scripts/demo with another build folder and port; sets out (its error
# output), status and calls (the stand-ins it ran).
demo() { # <build> <port>
  rm -f "$scratch/calls"
  status=0
  out=$(cd "$scratch" && DISPLAY=:99 ORVANTA_DEMO_BUILD="$1" ORVANTA_DEMO_PORT="$2" \
    PATH="$scratch/bin:$PATH" "$root/scripts/demo" 2>&1 >/dev/null) || status=$?
  calls=""
  if [ -e "$scratch/calls" ]; then calls=$(tr '\n' ' ' <"$scratch/calls"); fi
}

failures=0
fail() {
  echo "FAIL: $1" >&2
  failures=$((failures + 1))
}

# A demo runs: a second one, on another port, says so and leaves it alone.
running=$scratch/running
hold_lock "$running" 47811
demo "$running" 47812
[ "$status" -eq 1 ] || fail "a second demo ended with status $status, expected 1"
expected="demo: a demo already runs from $running (port 47811); one demo runs at a time: close its window first"
[ "$out" = "$expected" ] || fail "a second demo said \"$out\", expected \"$expected\""
[ -z "$calls" ] || fail "a second demo ran $calls"
[ "$(cat "$running/demo.lock")" = 47811 ] || fail "the running demo's lock file was changed"
if flock -n "$running/demo.lock" true; then fail "the running demo lost its lock"; fi

# The lock file of a demo that ended: the next one goes past the guard (to
# the first stand-in) and names its own port in the file.
ended=$scratch/ended
mkdir "$ended" && echo 47813 >"$ended/demo.lock"
demo "$ended" 47814
[ -n "$calls" ] || fail "a demo after one that ended stopped before its tools: \"$out\""
case $out in *"already runs"*) fail "a demo after one that ended was refused: \"$out\"" ;; esac
[ "$(cat "$ended/demo.lock")" = 47814 ] || fail "a demo's lock file does not name its port"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "demo lock: all cases pass"
