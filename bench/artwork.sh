#!/usr/bin/env bash
# The list's poster fetches: sound JPEG posters of 3 to 4 MiB served over
# loopback HTTP, 20, 100 and then 150 of them asked for at once, each on a
# thread of its own through the list's poster fetch, in a process of its own
# per run (three runs per count; the median counts). Prints each count's
# time and peak resident memory, and on the last line
# artwork_150_vs_20_peak_ratio=<peak for 150 / peak for 20>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_artwork)

make_work artwork
start_server "$work/base" "$bench" serve
base=$(head -n 1 "$work/base")

declare -A peak
for count in 20 100 150; do
  peaks=()
  times=()
  for _ in 1 2 3; do
    "$bench" fetch "$base" "$count" >"$work/run.txt"
    thumbnails=$(sed -n 's/^thumbnails=//p' "$work/run.txt")
    if [ "$thumbnails" != "$count" ]; then
      echo "$count posters asked for, $thumbnails thumbnails came" >&2
      exit 1
    fi
    peaks+=("$(sed -n 's/^peak_rss_kib=//p' "$work/run.txt")")
    times+=("$(sed -n 's/^seconds=//p' "$work/run.txt")")
  done
  peak[$count]=$(median "${peaks[@]}")
  printf '%d posters: peak resident memory %.1f MiB, %.2f s (runs: %s KiB)\n' "$count" \
    "$(echo "${peak[$count]} / 1024" | bc -l)" "$(median "${times[@]}")" "${peaks[*]}"
done
printf 'artwork_150_vs_20_peak_ratio=%.3f\n' "$(echo "${peak[150]} / ${peak[20]}" | bc -l)"
