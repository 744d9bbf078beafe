#!/usr/bin/env bash
# Hash verification against `openssl sha1`, on the same files in the same
# run: writes a DCP of several reels (at least 2 GB) into a temporary
# folder, verifies its hashes with the checker and with openssl, each three
# times in turn from a warm page cache, and prints the best throughput of
# each. The last line is the ratio (1 means as fast as openssl).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_hash_verify)

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bench" write "$work/dcp" "$work/files"
mapfile -t files <"$work/files"
bytes=$(cat "${files[@]}" | wc -c)  # also warms the page cache
echo "files=${#files[@]} bytes=$bytes"

seconds() {  # runs the command, prints how long it took
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( end - start ))"
}

best_ours=""
best_openssl=""
for run in 1 2 3; do
  ours=$(seconds "$bench" verify "$work/dcp")
  theirs=$(seconds openssl sha1 "${files[@]}")
  echo "run $run: hash_verify ${ours} ns, openssl sha1 ${theirs} ns"
  if [ -z "$best_ours" ] || [ "$ours" -lt "$best_ours" ]; then best_ours=$ours; fi
  if [ -z "$best_openssl" ] || [ "$theirs" -lt "$best_openssl" ]; then best_openssl=$theirs; fi
done

awk -v bytes="$bytes" -v ours="$best_ours" -v theirs="$best_openssl" 'BEGIN {
  printf "hash_verify_mb_per_s=%.1f\n", bytes / ours * 1000
  printf "openssl_sha1_mb_per_s=%.1f\n", bytes / theirs * 1000
  printf "hash_verify_vs_openssl_ratio=%.3f\n", theirs / ours
}'
