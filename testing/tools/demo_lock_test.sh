#!/usr/bin/env bash
# One demo at a time for the user (scripts/demo): while a demo runs, a
# second start from any shell of the user (one with a runtime folder, one
# without, one with another temporary folder), from any checkout, on its port
# or another, says so and ends before it installs, builds or touches
# anything; a step the first was in when it was killed alone keeps the next
# out until it ends; once the first has ended, the next goes on, though a
# process the first started still runs. Two checkouts here are copies of the demo's
# scripts in folders of their own, which keep the lock in a folder of the
# test's rather than in /tmp. The tools a demo runs past its guard are
# stand-ins that only note their call and fail, except for the first demo,
# whose first tool leaves a process behind (in a session of its own, as a
# daemon does), which says that the demo has gone past the guard, and then
# waits, so that the demo holds the lock as a running demo does. A third
# checkout goes all the way to a window that leaves a process behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
first=""
left=""
stop_first() {
  if [ -n "$first" ]; then
    kill -- "-$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
  fi
  first=""
}
stop_left() {
  if [ -n "$left" ]; then kill "$left" 2>/dev/null || true; fi
  left=""
}
trap 'stop_first; stop_left; rm -rf "$scratch"' EXIT

mkdir "$scratch/bin"
for tool in dpkg-query apt-get sudo node npm cmake ninja; do
  cat >"$scratch/bin/$tool" <<TOOL
#!/bin/sh
if [ -n "\${DEMO_TEST_FIRST:-}" ]; then
  setsid sh -c 'echo \$\$ >"\$1"; exec sleep infinity' sh "\$DEMO_TEST_FIRST" </dev/null >/dev/null 2>&1 &
  exec sleep infinity
fi
echo $tool >>"$scratch/calls"
exit 1
TOOL
  chmod +x "$scratch/bin/$tool"
done
uid=$(id -u)
lock_folder="$scratch/locks/orvanta-demo-$uid"
lock="$lock_folder/orvanta-demo.lock"
mkdir -m 700 "$scratch/locks"
for checkout in one two; do
  mkdir -p "$scratch/$checkout/scripts"
  cp "$root/scripts/demo" "$root/scripts/demo-folders.sh" "$root/scripts/install-deps" \
    "$scratch/$checkout/scripts/"
  sed -i "s|^run_lock_folder=/tmp/|run_lock_folder=$scratch/locks/|" "$scratch/$checkout/scripts/demo"
  if ! grep -qxF "run_lock_folder=$scratch/locks/orvanta-demo-\$(id -u)" \
    "$scratch/$checkout/scripts/demo"; then
    echo "FAIL: scripts/demo keeps its lock elsewhere than in /tmp/orvanta-demo-<uid>" >&2
    exit 1
  fi
done
mkfifo "$scratch/past"
exec {past}<>"$scratch/past"

failures=0
fail() {
  echo "FAIL: $where: $1" >&2
  failures=$((failures + 1))
}

# The shells of the user a demo starts from: the settings of their
# environments (all else of the test's environment but these two goes too).
mkdir -m 700 "$scratch/run" "$scratch/tmp" "$scratch/other"
shells=(
  "a desktop's terminal|XDG_RUNTIME_DIR=$scratch/run|TMPDIR=$scratch/tmp"
  "a shell without a runtime folder|TMPDIR=$scratch/tmp"
  "a shell with another temporary folder|TMPDIR=$scratch/other"
)
shell_settings() { # <shell>: sets shell_name and settings
  local fields
  IFS='|' read -r -a fields <<<"$1"
  shell_name=${fields[0]} settings=("${fields[@]:1}")
}
demo_env=(env -u XDG_RUNTIME_DIR -u TMPDIR -u ORVANTA_DEMO_PORT -u ORVANTA_DEMO_BUILD -u DEMO_TEST_FIRST
  DISPLAY=:99 PATH="$scratch/bin:$PATH")

# scripts/demo of a checkout (port empty: the default one) from a shell;
# sets out (its error output), status and calls (the stand-ins it ran).
demo() { # <checkout> <port> <shell>
  local checkout=$1 port=$2
  shell_settings "$3"
  [ -n "$port" ] && settings+=(ORVANTA_DEMO_PORT="$port")
  rm -f "$scratch/calls"
  status=0
  out=$("${demo_env[@]}" "${settings[@]}" "$scratch/$checkout/scripts/demo" 2>&1 >/dev/null) || status=$?
  calls=""
  if [ -e "$scratch/calls" ]; then calls=$(tr '\n' ' ' <"$scratch/calls"); fi
}

for round in "${!shells[@]}"; do
  first_shell=${shells[$round]}
  shell_settings "$first_shell"
  first_name=$shell_name

  # The first demo, from checkout one on the default port, is past its guard.
  where="first demo from $first_name"
  "${demo_env[@]}" "${settings[@]}" DEMO_TEST_FIRST="$scratch/past" \
    setsid "$scratch/one/scripts/demo" >/dev/null 2>&1 &
  first=$!
  if ! read -r -t 60 -u "$past" left; then
    fail "it did not go past its guard"
    break
  fi
  held=$(cat "$lock" 2>/dev/null || true)
  [ "$held" = $'47800\n'"$scratch/one/build/demo" ] || fail "its lock file says \"$held\""

  # A second demo from each shell, from either checkout, on the default port
  # or another: over the three first demos, each shell starts each of these.
  seconds=("two|" "two|47812" "one|47812")
  for i in "${!shells[@]}"; do
    IFS='|' read -r checkout port <<<"${seconds[$(((i + round) % ${#seconds[@]}))]}"
    demo "$checkout" "$port" "${shells[$i]}"
    where="first demo from $first_name, second from $shell_name, checkout $checkout, port ${port:-47800}"
    [ "$status" -eq 1 ] || fail "it ended with status $status, expected 1"
    expected="demo: a demo already runs from $scratch/one/build/demo (port 47800); one demo runs at a time: close its window first"
    [ "$out" = "$expected" ] || fail "it said \"$out\", expected \"$expected\""
    [ -z "$calls" ] || fail "it ran $calls"
    [ "$(cat "$lock" 2>/dev/null || true)" = "$held" ] || fail "the first demo's lock file was changed"
    if flock -n "$lock" true; then fail "the first demo lost its lock"; fi
  done
  where="first demo from $first_name, second demos"
  [ -e "$scratch/two/build" ] && fail "a second demo made its build folder"

  # The first demo killed alone: the step it was in (installing) goes on,
  # and a next demo waits for it as for a running demo.
  kill "$first"
  wait "$first" 2>/dev/null || true
  demo two 47813 "$first_shell"
  where="first demo from $first_name, killed alone during a step"
  [ "$status" -eq 1 ] && [[ $out == *"already runs"* ]] ||
    fail "a next demo was not refused: it ended with status $status and said \"$out\""
  [ -z "$calls" ] || fail "a next demo ran $calls"

  # Once the first and its step have ended (its lock file left behind), while
  # the process it left behind still runs, the lock is free and the next
  # goes past its guard (to the first stand-in), naming its port and build
  # folder.
  stop_first
  where="first demo from $first_name, ended"
  kill -0 "$left" || fail "the process it left behind is gone"
  flock -w 60 "$lock" true || fail "its lock is still held"
  demo two 47813 "$first_shell"
  where="first demo from $first_name, a demo after it ended"
  [ -n "$calls" ] || fail "it stopped before its tools: \"$out\""
  case $out in *"already runs"*) fail "it was refused: \"$out\"" ;; esac
  [ "$(cat "$lock")" = $'47813\n'"$scratch/two/build/demo" ] ||
    fail "its lock file says \"$(cat "$lock")\""
  stop_left
  rm -rf "$scratch/two/build"
done

# A demo that goes all the way to its window, in a third checkout whose
# tools and built programs are stand-ins that succeed: its window leaves a
# process behind (as a headless run's keyring may) and closes when told.
# The demo ends with its window, the lock is free, and the next demo goes
# on, while that process still runs.
full="$scratch/three"
mkdir -p "$full/scripts" "$full/ui" "$full/bin" "$full/build/demo/desktop/app" \
  "$full/build/demo/testing"
cp "$scratch/one/scripts/demo" "$root/scripts/demo-folders.sh" "$full/scripts/"
echo "<p>page</p>" >"$full/ui/index.html"
: >"$full/build/demo/build.ninja"
stand_in() { # <path> <body>
  printf '#!/bin/sh\n%s\n' "$2" >"$1"
  chmod +x "$1"
}
stand_in "$full/scripts/install-deps" 'exit 0'
stand_in "$full/bin/node" 'echo v20.19.0'
stand_in "$full/bin/npm" 'while [ "$1" != --outDir ]; do shift; done
mkdir -p "$2" && echo "<p>page</p>" >"$2/index.html"'
stand_in "$full/bin/cmake" 'exit 0'
stand_in "$full/bin/ninja" 'echo "ninja: no work to do."'
stand_in "$full/build/demo/desktop/app/orvanta-demo-sign-out" 'exit 0'
stand_in "$full/build/demo/testing/orvanta-demo-dcp" 'mkdir -p "$1"'
# The service answers that it runs, then runs until its input closes.
stand_in "$full/build/demo/testing/orvanta-reference-service" 'echo "{}"; cat >/dev/null'
window="$full/build/demo/desktop/app/orvanta-desktop"
cat >"$window" <<'WINDOW'
#!/bin/sh
setsid sh -c 'echo $$ >"$1"; exec sleep infinity' sh "$DEMO_TEST_FIRST" </dev/null >/dev/null 2>&1 &
read -r _ <"$DEMO_TEST_CLOSE"
WINDOW
chmod +x "$window"
mkfifo "$scratch/close"
free_port=$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
where="a demo whose window leaves a process behind"
shell_settings "${shells[0]}"
"${demo_env[@]}" "${settings[@]}" PATH="$full/bin:$scratch/bin:$PATH" ORVANTA_DEMO_PORT="$free_port" \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DEMO_TEST_FIRST="$scratch/past" \
  DEMO_TEST_CLOSE="$scratch/close" setsid "$full/scripts/demo" >/dev/null 2>"$scratch/full.err" &
first=$!
if ! read -r -t 60 -u "$past" left; then
  fail "its window did not open: \"$(cat "$scratch/full.err")\""
else
  echo close >"$scratch/close"
  if ! flock -w 60 "$lock" true; then
    fail "it still holds its lock after its window closed"
  else
    status=0
    wait "$first" || status=$?
    first=""
    [ "$status" -eq 0 ] || fail "it ended with status $status: \"$(cat "$scratch/full.err")\""
  fi
  kill -0 "$left" || fail "the process its window left behind is gone"
  demo two 47814 "${shells[1]}"
  where="a demo after one whose window left a process behind"
  [ -n "$calls" ] || fail "it stopped before its tools: \"$out\""
  case $out in *"already runs"*) fail "it was refused: \"$out\"" ;; esac
fi
stop_first
stop_left

# A lock folder that is not the user's alone is not used: the demo says so
# and ends.
mkdir -m 700 "$scratch/elsewhere"
for unsafe in "a link" "open to all"; do
  rm -rf "$lock_folder"
  case $unsafe in
    "a link") ln -s "$scratch/elsewhere" "$lock_folder" ;;
    "open to all") mkdir -m 777 "$lock_folder" ;;
  esac
  where="a lock folder that is $unsafe"
  demo two "" "${shells[0]}"
  [ "$status" -eq 1 ] || fail "the demo ended with status $status, expected 1"
  expected="demo: $lock_folder, where a demo notes that it runs, is not a folder of this user's alone (mode 700); remove it"
  [ "$out" = "$expected" ] || fail "it said \"$out\", expected \"$expected\""
  [ -z "$calls" ] || fail "it ran $calls"
  [ -z "$(find "$scratch/elsewhere" "$lock_folder/" -mindepth 1)" ] || fail "it wrote there"
done

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "demo lock: all cases pass"
