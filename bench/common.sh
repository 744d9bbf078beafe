# Sourced by the benchmark scripts. build_bench builds one benchmark program
# in the optimised, sanitizer-free benchmark build and prints its path.
#   bin=$(build_bench orvanta_bench_upload)
build_bench() {
  local root build
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=${ORVANTA_BENCH_BUILD:-$root/build/bench}
  "$root/scripts/install-deps" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_TESTS=OFF \
    -DORVANTA_SANITIZE=OFF -DORVANTA_BENCH=ON >/dev/null
  cmake --build "$build" --target "$1" >/dev/null
  echo "$build/bench/$1"
}

# The middle of the numbers given (three runs: the second fastest).
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

# A temporary folder for the run, in $work, removed when the script ends
# together with the server that start_server started.
#   make_work download
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-bench-$1.XXXXXX")
  server_pid=""
  trap 'if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
}

# Starts a server program in the background with its standard output into
# FILE, and waits until it has written there (a minute at most). The server
# runs until its standard input closes, which happens when the script ends.
#   start_server "$work/central" "$bench" serve "$work/share"
start_server() {
  local file=$1
  shift
  mkfifo "$work/control"
  "$@" <"$work/control" >"$file" &
  server_pid=$!
  exec 3>"$work/control"
  for _ in $(seq 600); do [ -s "$file" ] && return 0; sleep 0.1; done
  echo "the server did not start" >&2
  return 1
}
