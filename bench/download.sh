#!/usr/bin/env bash
# Download benchmark: a share of about 2 GiB served by the loopback reference
# service, fetched by the engine (ranges of 64 MiB, SHA-1 of each file, then
# the package check), against curl fetching the same ranges followed by one
# `openssl sha1` of each file. Each side runs three times, alternating, each
# run from a synced disk into a fresh folder; the median run of each counts.
# Prints both throughputs, the engine's peak memory, and on the last line
# download_vs_curl_ratio=<engine / curl>.
#
#   bench/download.sh [GIB]        (default 2; needs about 3 x GIB of disk)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gib=${1:-2}
range=$((64 * 1024 * 1024))

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_download)

make_work download

echo "making a share of about $gib GiB" >&2
"$bench" make-share "$work/share" "$gib"

start_server "$work/central" "$bench" serve "$work/share"
central=$(head -n 1 "$work/central")

# Each side runs three times, alternating, into fresh folders; the median
# run of each counts, so that one run slowed by the shared disk decides
# nothing.
engine_run() {
  rm -rf "$work/engine" "$work/state/engine."*
  sync
  "$bench" download "$central" "$work/engine/Fixture" "$work/state/engine.download.sqlite" \
    >"$work/engine.txt"
  sed -n 's/^seconds=//p' "$work/engine.txt"
}

# The reference pipeline: the same ranges with curl, then one SHA-1 per file.
curl_run() {
  rm -rf "$work/curl"
  mkdir -p "$work/curl"
  sync
  local start end
  start=$(date +%s.%N)
  while read -r address size path; do
    out="$work/curl/$path"
    mkdir -p "$(dirname "$out")"
    : >"$out"
    offset=0
    while [ "$offset" -lt "$size" ]; do
      end=$((offset + range))
      [ "$end" -gt "$size" ] && end=$size
      curl -sf -r "$offset-$((end - 1))" "$address" >>"$out"
      offset=$end
    done
    openssl sha1 "$out" >/dev/null
  done <"$work/addresses"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

mkdir -p "$work/state"
"$bench" addresses "$central" "$work/state/curl.download.sqlite" "$work/addresses"
engine_runs=()
curl_runs=()
for _ in 1 2 3; do
  engine_runs+=("$(engine_run)")
  curl_runs+=("$(curl_run)")
done
echo "engine runs (s): ${engine_runs[*]}; curl runs (s): ${curl_runs[*]}" >&2
engine_seconds=$(median "${engine_runs[@]}")
curl_seconds=$(median "${curl_runs[@]}")
bytes=$(sed -n 's/^bytes=//p' "$work/engine.txt")
peak_kib=$(sed -n 's/^peak_rss_kib=//p' "$work/engine.txt")

mib=$(echo "$bytes / 1048576" | bc -l)
engine_rate=$(echo "$mib / $engine_seconds" | bc -l)
curl_rate=$(echo "$mib / $curl_seconds" | bc -l)
printf 'share: %.0f MiB\n' "$mib"
printf 'engine download (median of three): %.1f MiB/s (%.2f s)\n' "$engine_rate" "$engine_seconds"
printf 'curl + openssl sha1 (median of three): %.1f MiB/s (%.2f s)\n' "$curl_rate" "$curl_seconds"
printf 'engine peak resident memory: %.1f MiB (target: at most 128 MiB)\n' \
  "$(echo "$peak_kib / 1024" | bc -l)"
printf 'download_vs_curl_ratio=%.3f\n' "$(echo "$engine_rate / $curl_rate" | bc -l)"
