# The demo's temporary folders (sourced by scripts/demo): each run works in
# a folder orvanta-demo.XXXXXX of ${TMPDIR:-/tmp} and holds a lock on the
# file "lock" in it for as long as the run, or anything it started with the
# lock's descriptor (the service, the window), lives. A run that was killed
# leaves its folder with the lock free; the next run removes it.

demo_tmp=${TMPDIR:-/tmp}

# Makes a folder and takes its lock; sets work (its path) and demo_lock (the
# descriptor that holds the lock). The lock file gets its name only once it
# is locked, so that no other run sees it free in the meantime.
demo_folder_make() {
  work=$(mktemp -d "$demo_tmp/orvanta-demo.XXXXXX")
  exec {demo_lock}>"$work/lock.new"
  flock -n "$demo_lock"
  mv "$work/lock.new" "$work/lock"
}

# Removes a folder, its lock file last: a removal cut short leaves a folder
# that the next run still recognises as a demo's.
demo_folder_remove() {
  find "$1" -mindepth 1 -maxdepth 1 ! -name lock -exec rm -rf -- {} +
  rm -rf -- "$1"
}

# Removes the folders of demos that no longer run: only folders of this
# pattern, of this user, holding a lock file whose lock is free. A folder
# without one (of a run that is just starting) is left alone.
demo_folders_clean() {
  local old
  for old in "$demo_tmp"/orvanta-demo.??????; do
    [ -d "$old" ] && [ ! -L "$old" ] && [ -O "$old" ] && [ -f "$old/lock" ] && [ ! -L "$old/lock" ] ||
      continue
    (
      exec {lock}<"$old/lock" 2>/dev/null || exit 0
      flock -n "$lock" || exit 0
      # Still the file this lock is on, not one of a new run that took the
      # name after another run removed the folder.
      [ "$old/lock" -ef "/dev/fd/$lock" ] || exit 0
      demo_folder_remove "$old"
    ) || true
  done
}
