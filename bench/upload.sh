#!/usr/bin/env bash
# Upload benchmark: a DCP of at least 2 GB uploaded to the loopback reference
# service by the engine (source check off), against a reference pipeline on
# the same files and the same server that does, for every part, `openssl md5`
# for its Content-MD5, the same signing request with `curl`, and `curl` for
# the PUT. Both are timed over their part phase (parts and file completions).
# Then one plain `curl` PUT of the same bytes as a single stream to the same
# storage (one file of one part), which shows what the transport allows.
# Prints the throughputs, the upload's peak resident memory,
# upload_vs_stream_ratio=<engine throughput / single stream throughput> and,
# last, upload_vs_curl_ratio=<engine throughput / pipeline throughput>.
#
# Settings: ORVANTA_BENCH_BYTES (default 2 GiB), ORVANTA_BENCH_PART (the
# receiver's part size, default 16 MiB), ORVANTA_BENCH_BUILD (build folder),
# ORVANTA_BENCH_WORK (kept between runs when given; else a temporary folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bytes=${ORVANTA_BENCH_BYTES:-2147483648}
part=${ORVANTA_BENCH_PART:-16777216}
if [ -n "${ORVANTA_BENCH_WORK:-}" ]; then
  work=$ORVANTA_BENCH_WORK
  keep_work=1
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-upload-bench.XXXXXX")
  keep_work=0
fi
mkdir -p "$work"
shm=$(mktemp -d /dev/shm/orvanta-upload-bench.XXXXXX)

server=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  [ -n "$server" ] && wait "$server" 2>/dev/null || true
  rm -rf "$shm" "$work/service" "$work/state" "$work/hold"
  [ "$keep_work" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

source "$root/bench/common.sh"
bin=$(build_bench orvanta_bench_upload)

dcp="$work/DCP Bench"
[ -f "$dcp/ASSETMAP.xml" ] || "$bin" make-dcp "$dcp" "$bytes"

rm -rf "$work/service" "$work/state" "$work/hold"
mkfifo "$work/hold"
"$bin" serve "$dcp" "$part" "$work/service" "$work/env" <"$work/hold" >"$work/serve.log" &
server=$!
exec 3>"$work/hold"
until grep -q ready "$work/serve.log" 2>/dev/null; do
  kill -0 "$server" || { echo "the reference service did not start" >&2; exit 1; }
  sleep 0.2
done
# shellcheck disable=SC1091
source "$work/env"

# The engine.
"$bin" upload "$work/env" "$dcp" "$work/state/upload.sqlite" >"$work/upload.out"
upload_seconds=$(sed -n 's/^upload_seconds=//p' "$work/upload.out")
upload_bytes=$(sed -n 's/^upload_bytes=//p' "$work/upload.out")
upload_rss_kib=$(sed -n 's/^upload_peak_rss_kib=//p' "$work/upload.out")

# The reference pipeline, part by part.
base="$RECEIVER_URL/v1/deliveries/$PIPELINE_DELIVERY"
pipeline_bytes=0
start=$(date +%s.%N)
while read -r id size part_size path; do
  n=1
  offset=0
  while [ "$offset" -lt "$size" ]; do
    length=$((size - offset < part_size ? size - offset : part_size))
    dd if="$dcp/$path" of="$shm/part" bs=1M iflag=skip_bytes,count_bytes \
      skip="$offset" count="$length" status=none
    md5=$(openssl md5 -binary <"$shm/part" | base64)
    answer=$(curl -sS -f -X POST -H "Authorization: Bearer $PIPELINE_TOKEN" \
      -H "Content-Type: application/json" --data "{\"content_md5\":\"$md5\"}" \
      "$base/files/$id/parts/$n/url")
    url=$(sed -n 's/.*"url":"\([^"]*\)".*/\1/p' <<<"$answer")
    curl -sS -f -o /dev/null -T "$shm/part" -H "Content-MD5: $md5" "$url"
    offset=$((offset + length))
    pipeline_bytes=$((pipeline_bytes + length))
    n=$((n + 1))
  done
  curl -sS -f -o /dev/null -X POST -H "Authorization: Bearer $PIPELINE_TOKEN" \
    -H "Content-Type: application/json" --data '{}' "$base/files/$id/complete"
done <"$work/env.files"
end=$(date +%s.%N)

# The single stream: the same bytes in one file, its digest taken before the
# clock starts, then one PUT.
stream="$work/stream.bin"
: >"$stream"
while read -r _ _ _ path; do cat "$dcp/$path" >>"$stream"; done <"$work/env.files"
stream_bytes=$(stat -c %s "$stream")
stream_md5=$(openssl md5 -binary <"$stream" | base64)
answer=$(curl -sS -f -X POST -H "Authorization: Bearer $STREAM_TOKEN" \
  -H "Content-Type: application/json" --data "{\"content_md5\":\"$stream_md5\"}" \
  "$RECEIVER_URL/v1/deliveries/$STREAM_DELIVERY/files/$STREAM_FILE/parts/1/url")
url=$(sed -n 's/.*"url":"\([^"]*\)".*/\1/p' <<<"$answer")
stream_start=$(date +%s.%N)
curl -sS -f -o /dev/null -T "$stream" -H "Content-MD5: $stream_md5" "$url"
stream_end=$(date +%s.%N)
rm -f "$stream"

awk -v ub="$upload_bytes" -v us="$upload_seconds" -v pb="$pipeline_bytes" \
  -v start="$start" -v end="$end" -v rss="$upload_rss_kib" -v part="$part" \
  -v sb="$stream_bytes" -v sstart="$stream_start" -v send="$stream_end" 'BEGIN {
  ps = end - start; up = ub / us / 1e6; ref = pb / ps / 1e6;
  ss = send - sstart; stream = sb / ss / 1e6;
  printf "upload: %.0f bytes in %.2f s = %.1f MB/s\n", ub, us, up;
  printf "curl pipeline: %.0f bytes in %.2f s = %.1f MB/s\n", pb, ps, ref;
  printf "single curl stream: %.0f bytes in %.2f s = %.1f MB/s\n", sb, ss, stream;
  printf "upload_peak_rss_mib=%.1f (target <= part size %d MiB + 64 MiB)\n", rss / 1024, part / 1048576;
  printf "upload_vs_stream_ratio=%.3f\n", up / stream;
  printf "upload_vs_curl_ratio=%.3f\n", up / ref;
}'
