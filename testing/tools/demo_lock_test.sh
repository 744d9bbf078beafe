#!/usr/bin/env bash
# One demo at a time for the user (scripts/demo): while a demo runs, a
# second start from any checkout, on its port or another, says so and ends
# before it installs, builds or touches anything; once the first has ended,
# the next goes on. Two checkouts here are copies of the demo's scripts in
# folders of their own. The tools a demo runs past its guard are stand-ins
# that only note their call and fail, except for the first demo, whose first
# tool says that it has gone past the guard and then waits, so that it holds
# the lock as a running demo does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
first=""
trap 'if [ -n "$first" ]; then kill -- "-$first" 2>/dev/null || true; fi; rm -rf "$scratch"' EXIT

mkdir "$scratch/bin"
for tool in dpkg-query apt-get sudo node npm cmake ninja; do
  cat >"$scratch/bin/$tool" <<TOOL
#!/bin/sh
if [ -n "\${DEMO_TEST_FIRST:-}" ]; then echo past >"\$DEMO_TEST_FIRST"; exec sleep infinity; fi
echo $tool >>"$scratch/calls"
exit 1
TOOL
  chmod +x "$scratch/bin/$tool"
done
for checkout in one two; do
  mkdir -p "$scratch/$checkout/scripts"
  cp "$root/scripts/demo" "$root/scripts/demo-folders.sh" "$root/scripts/install-deps" \
    "$scratch/$checkout/scripts/"
done
mkfifo "$scratch/past"
exec {past}<>"$scratch/past"

failures=0
fail() {
  echo "FAIL: $where: $1" >&2
  failures=$((failures + 1))
}

# The places a demo notes that it runs: the user's runtime folder, or without
# one a folder of the user's in the temporary folder.
uid=$(id -u)
mkdir -m 700 "$scratch/run" "$scratch/tmp"
places=(
  "runtime folder|$scratch/run/orvanta-demo.lock|XDG_RUNTIME_DIR=$scratch/run"
  "temporary folder|$scratch/tmp/orvanta-demo-$uid/orvanta-demo.lock|XDG_RUNTIME_DIR=|TMPDIR=$scratch/tmp"
)

# scripts/demo of a checkout (port empty: the default one) with the place's
# environment; sets out (its error output), status and calls (the stand-ins
# it ran).
demo() { # <checkout> <port> <environment…>
  local checkout=$1 port=$2
  shift 2
  local settings=("$@" DISPLAY=:99 PATH="$scratch/bin:$PATH")
  [ -n "$port" ] && settings+=(ORVANTA_DEMO_PORT="$port")
  rm -f "$scratch/calls"
  status=0
  out=$(env -u ORVANTA_DEMO_PORT -u ORVANTA_DEMO_BUILD -u DEMO_TEST_FIRST "${settings[@]}" \
    "$scratch/$checkout/scripts/demo" 2>&1 >/dev/null) || status=$?
  calls=""
  if [ -e "$scratch/calls" ]; then calls=$(tr '\n' ' ' <"$scratch/calls"); fi
}

for place in "${places[@]}"; do
  IFS='|' read -r -a fields <<<"$place"
  name=${fields[0]} lock=${fields[1]} environment=("${fields[@]:2}")

  # The first demo, from checkout one on the default port, is past its guard.
  where="$name, first demo"
  env -u ORVANTA_DEMO_PORT -u ORVANTA_DEMO_BUILD "${environment[@]}" DISPLAY=:99 \
    PATH="$scratch/bin:$PATH" DEMO_TEST_FIRST="$scratch/past" \
    setsid "$scratch/one/scripts/demo" >/dev/null 2>&1 &
  first=$!
  if ! read -r -t 60 -u "$past" _; then
    fail "it did not go past its guard"
    break
  fi
  held=$(cat "$lock" 2>/dev/null || true)
  [ "$held" = $'47800\n'"$scratch/one/build/demo" ] || fail "its lock file says \"$held\""

  # A second demo, from either checkout, on the default port or another.
  for second in "two|" "two|47812" "one|47812"; do
    IFS='|' read -r checkout port <<<"$second"
    where="$name, second demo from checkout $checkout on port ${port:-47800}"
    demo "$checkout" "$port" "${environment[@]}"
    [ "$status" -eq 1 ] || fail "it ended with status $status, expected 1"
    expected="demo: a demo already runs from $scratch/one/build/demo (port 47800); one demo runs at a time: close its window first"
    [ "$out" = "$expected" ] || fail "it said \"$out\", expected \"$expected\""
    [ -z "$calls" ] || fail "it ran $calls"
    [ "$(cat "$lock" 2>/dev/null || true)" = "$held" ] || fail "the first demo's lock file was changed"
    if flock -n "$lock" true; then fail "the first demo lost its lock"; fi
  done
  where="$name, second demos"
  [ -e "$scratch/two/build" ] && fail "a second demo made its build folder"

  # Once the first has ended (its lock file left behind), the next goes past
  # its guard (to the first stand-in) and names its port and build folder.
  kill -- "-$first"
  wait "$first" 2>/dev/null || true
  first=""
  flock -w 60 "$lock" true
  where="$name, a demo after the first ended"
  demo two 47813 "${environment[@]}"
  [ -n "$calls" ] || fail "it stopped before its tools: \"$out\""
  case $out in *"already runs"*) fail "it was refused: \"$out\"" ;; esac
  [ "$(cat "$lock")" = $'47813\n'"$scratch/two/build/demo" ] ||
    fail "its lock file says \"$(cat "$lock")\""
  rm -rf "$scratch/two/build"
done

# A folder in the temporary folder that is not the user's alone is not
# used: the demo says so and ends.
mkdir -m 700 "$scratch/linked" "$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$scratch/linked/orvanta-demo-$uid"
mkdir -m 700 "$scratch/open"
mkdir -m 777 "$scratch/open/orvanta-demo-$uid"
for unsafe in linked open; do
  where="a folder in the temporary folder that is $unsafe"
  demo two "" XDG_RUNTIME_DIR= TMPDIR="$scratch/$unsafe"
  [ "$status" -eq 1 ] || fail "the demo ended with status $status, expected 1"
  expected="demo: $scratch/$unsafe/orvanta-demo-$uid, where a demo notes that it runs, is not a folder of this user's alone (mode 700); remove it or set XDG_RUNTIME_DIR"
  [ "$out" = "$expected" ] || fail "it said \"$out\", expected \"$expected\""
  [ -z "$calls" ] || fail "it ran $calls"
  [ -z "$(find "$scratch/elsewhere" "$scratch/open/orvanta-demo-$uid" -mindepth 1)" ] || fail "it wrote there"
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "demo lock: all cases pass"
