#!/usr/bin/env bash
# The list's poster fetches and the shown screen's logo, in a process of
# their own per run (three runs per count; the median counts):
#   - 0, 24 and then 150 list posters asked for from a host that answers
#     after five seconds, and the shown screen's logo from a quick host half
#     a second later: prints how long the logo took with each count pending;
#   - sound JPEG posters of 3 to 4 MiB served over loopback HTTP, 20, 100
#     and then 150 of them asked for at once, each on a thread of its own
#     through the list's poster fetch: prints each count's time and peak
#     resident memory, and on the last line
#     artwork_150_vs_20_peak_ratio=<peak for 150 / peak for 20>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_artwork)

make_work artwork
start_server "$work/base" "$bench" serve
base=$(head -n 1 "$work/base")

root_url=${base%posters/}
for pending in 0 24 150; do
  delays=()
  for _ in 1 2 3; do
    "$bench" logo "$root_url" "$pending" >"$work/run.txt"
    if [ "$(sed -n 's/^logo=//p' "$work/run.txt")" != 1 ]; then
      echo "the logo did not come with $pending posters pending" >&2
      exit 1
    fi
    delays+=("$(sed -n 's/^logo_seconds=//p' "$work/run.txt")")
  done
  printf 'shown logo with %d posters pending from a slow host: %.2f s (runs: %s s)\n' "$pending" \
    "$(median "${delays[@]}")" "${delays[*]}"
done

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
