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
# waits, so that the demo holds the lock as a running demo does.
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
