#!/usr/bin/env bash
# The demo's clean-up of its temporary folders (scripts/demo-folders.sh):
# the folder of a demo that was killed goes, whichever TMPDIR it was made in;
# that of a running demo, or of a killed demo whose window still runs, stays,
# and so does everything that is not a demo's folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
holders=()
trap 'for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT
export TMPDIR="$scratch/tmp" run_lock_folder="$scratch/run"
other_tmp="$scratch/other tmp"
mkdir -p "$TMPDIR" "$other_tmp" "$run_lock_folder/folders"

# A demo: makes its folder and prints its path, then holds it until its
# standard input closes (or it is killed). Its child, like the demo's
# window, inherits the lock and holds it as long as it runs.
start_demo() { # <name> [with-child] [its TMPDIR]
  local input folder
  mkfifo "$scratch/$1.in" "$scratch/$1.out"
  TMPDIR=${3:-$TMPDIR} bash -c 'source "$1"; demo_folder_make
           if [ "$2" = with-child ]; then sleep infinity & echo "$!" >"$3.child"; fi
           echo "$work"; read -r _ || true' sh "$root/scripts/demo-folders.sh" "${2:-}" "$scratch/$1" \
    <"$scratch/$1.in" >"$scratch/$1.out" &
  echo "$!" >"$scratch/$1.pid"
  holders+=("$!")
  # Kept open until the test ends.
  exec {input}>"$scratch/$1.in"
  read -r folder <"$scratch/$1.out"
  echo "$folder" >"$scratch/$1.folder"
}
kill_demo() { # <name>: as a SIGKILL ends it, nothing of its own runs after
  local pid
  pid=$(cat "$scratch/$1.pid")
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
}
folder_of() { cat "$scratch/$1.folder"; }

start_demo running
start_demo killed
kill_demo killed
start_demo window with-child
kill_demo window
child=$(cat "$scratch/window.child")
holders+=("$child")
# Demos of a shell with another TMPDIR.
start_demo elsewhere_running "" "$other_tmp"
start_demo elsewhere_killed "" "$other_tmp"
kill_demo elsewhere_killed
start_demo elsewhere_window with-child "$other_tmp"
kill_demo elsewhere_window
elsewhere_child=$(cat "$scratch/elsewhere_window.child")
holders+=("$elsewhere_child")
# A run killed before it named its folder.
mktemp "$run_lock_folder/folders/note.XXXXXX" >"$scratch/empty.note"

# Folders that are no demo's own, or not yet one whose lock can be told.
mkdir "$TMPDIR/orvanta-demo.start1"                   # a run that has not locked yet
mkdir "$TMPDIR/orvanta-demo-other" "$TMPDIR/elsewhere" # other names
touch "$TMPDIR/orvanta-demo-other/lock"
mkdir "$scratch/target" && touch "$scratch/target/lock"
ln -s "$scratch/target" "$TMPDIR/orvanta-demo.link01" # a link to a folder
echo "not a folder" >"$TMPDIR/orvanta-demo.file01"

(source "$root/scripts/demo-folders.sh" && demo_folders_clean)

failures=0
expect() { # <kept|removed> <path> <what>
  local now=kept
  [ -e "$2" ] || [ -L "$2" ] || now=removed
  if [ "$now" != "$1" ]; then
    echo "FAIL: $3: $now, expected $1 ($2)" >&2
    failures=$((failures + 1))
  fi
}
while IFS='|' read -r outcome path what; do
  expect "$outcome" "$path" "$what"
done <<CASES
removed|$(folder_of killed)|a killed demo's folder
kept|$(folder_of running)|a running demo's folder
kept|$(folder_of running)/lock|a running demo's lock file
kept|$(folder_of window)|a killed demo's folder, its window running
kept|$TMPDIR/orvanta-demo.start1|a folder without a lock file
kept|$TMPDIR/orvanta-demo-other|a folder of another name
kept|$TMPDIR/elsewhere|a folder of another name
kept|$TMPDIR/orvanta-demo.link01|a link of the pattern
kept|$scratch/target/lock|a linked folder's content
kept|$TMPDIR/orvanta-demo.file01|a file of the pattern
removed|$(folder_of elsewhere_killed)|a killed demo's folder of another TMPDIR
kept|$(folder_of elsewhere_running)|a running demo's folder of another TMPDIR
kept|$(folder_of elsewhere_window)|a killed demo's folder of another TMPDIR, its window running
removed|$(cat "$scratch/empty.note")|the note of a run killed before it named its folder
CASES
notes_naming() { grep -lxF -- "$1" "$run_lock_folder"/folders/note.* 2>/dev/null | wc -l; }
[ "$(notes_naming "$(folder_of elsewhere_killed)")" -eq 0 ] ||
  { echo "FAIL: a removed folder's note stays" >&2; failures=$((failures + 1)); }
[ "$(notes_naming "$(folder_of elsewhere_running)")" -eq 1 ] ||
  { echo "FAIL: a running demo's note is gone" >&2; failures=$((failures + 1)); }

# Once the windows have ended too, their folders go: also from a shell with
# yet another TMPDIR.
kill "$child" "$elsewhere_child"
wait "$child" "$elsewhere_child" 2>/dev/null || true
(TMPDIR="$scratch/third" && source "$root/scripts/demo-folders.sh" && demo_folders_clean)
expect removed "$(folder_of window)" "a killed demo's folder once its window ended"
expect removed "$(folder_of elsewhere_window)" "a killed demo's folder of another TMPDIR once its window ended"
expect kept "$(folder_of running)" "a running demo's folder, at a second clean-up"
expect kept "$(folder_of elsewhere_running)" "a running demo's folder of another TMPDIR, at a second clean-up"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "demo folders: all cases pass"
