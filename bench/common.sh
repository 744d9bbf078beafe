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
