# The demo's temporary folders (sourced by scripts/demo, with run_lock_folder
# set to the user's own folder of the demo's lock): each run works in a folder
# orvanta-demo.XXXXXX of ${TMPDIR:-/tmp} and holds a lock on the file "lock"
# in it for as long as the run, or anything it started with the lock's
# descriptor (the service, the window), lives. A run that was killed leaves
# its folder with the lock free; the next run removes it. The next run may
# have another TMPDIR (another shell, a login over ssh, env -i): each folder
# is therefore also noted in run_lock_folder/folders, the same place for
# every shell of the user, and the clean-up goes through those notes as well
# as through its own TMPDIR.

demo_tmp=${TMPDIR:-/tmp}
demo_notes=${run_lock_folder:?}/folders

# Makes a folder and takes its lock; sets work (its path) and demo_lock (the
# descriptor that holds the lock). The note comes first, so that a run killed
# at any step leaves nothing that the next run does not find: a note still
# empty names no folder yet. The lock file gets its name only once it is
# locked, so that no other run sees it free in the meantime.
demo_folder_make() {
  local note
  [ -d "$demo_notes" ] || mkdir -m 700 "$demo_notes"
  note=$(mktemp "$demo_notes/note.XXXXXX")
  work=$(mktemp -d "$demo_tmp/orvanta-demo.XXXXXX")
  printf '%s\n' "$work" >"$note.new"
  mv "$note.new" "$note"
  exec {demo_lock}>"$work/lock.new"
  flock -n "$demo_lock"
  mv "$work/lock.new" "$work/lock"
}

# Removes a folder, its lock file last, then its note: a removal cut short
# leaves a folder that the next run still recognises and finds as a demo's.
demo_folder_remove() {
  find "$1" -mindepth 1 -maxdepth 1 ! -name lock -exec rm -rf -- {} +
  rm -rf -- "$1"
  demo_notes_of "$1" | xargs -0r rm -f --
}

# The notes (NUL-separated) that name the folder $1.
demo_notes_of() {
  local note
  for note in "$demo_notes"/note.??????; do
    [ -f "$note" ] && [ "$(head -n 1 "$note")" = "$1" ] && printf '%s\0' "$note"
  done
  return 0
}

# Removes the folder $1 if it is that of a demo that no longer runs: a folder
# of the pattern, of this user, holding a lock file whose lock is free. A
# folder without one (of a run that is just starting) is left alone.
demo_folder_clean() {
  local old=$1
  case "$old" in */orvanta-demo.??????) ;; *) return 0 ;; esac
  [ -d "$old" ] && [ ! -L "$old" ] && [ -O "$old" ] && [ -f "$old/lock" ] && [ ! -L "$old/lock" ] ||
    return 0
  (
    exec {lock}<"$old/lock" 2>/dev/null || exit 0
    flock -n "$lock" || exit 0
    # Still the file this lock is on, not one of a new run that took the
    # name after another run removed the folder.
    [ "$old/lock" -ef "/dev/fd/$lock" ] || exit 0
    demo_folder_remove "$old"
  ) || true
}

# Removes the folders of demos that no longer run, in this TMPDIR and where
# the notes say, and the notes whose folder is gone. Runs while the demo's
# own lock is held: no other run is making a folder meanwhile, so a note
# still empty is that of a run killed before it named its folder.
demo_folders_clean() {
  local old note
  for old in "$demo_tmp"/orvanta-demo.??????; do
    demo_folder_clean "$old"
  done
  [ -d "$demo_notes" ] || return 0
  for note in "$demo_notes"/note.?????? "$demo_notes"/note.??????.new; do
    if ! [ -f "$note" ] || [ -L "$note" ]; then continue; fi
    old=$(head -n 1 "$note")
    if [ -n "$old" ]; then demo_folder_clean "$old"; fi
    if [ -z "$old" ] || ! [ -e "$old" ]; then rm -f -- "$note"; fi
  done
}
