#!/usr/bin/env bash
# Upload benchmark: a DCP of at least 2 GB uploaded to the loopback reference
# service by the engine (source check off), against the limit the transport
# sets for the engine's sequence (read, MD5, sign and PUT each part, one after
# another, then complete each file): `openssl md5` of every file, then one
# `curl` PUT of the same bytes as a single stream to the same storage, then
# that file's completion (which assembles the same bytes). The DCP and the
# stream's file are written and synced before anything is timed.
#
# Three rounds, each on a freshly started service after a sync: the engine's
# part phase (parts and file completions), then the limit. Prints each
# round, the upload's peak resident memory and, last,
# upload_vs_limit_ratio=<median over the rounds of engine throughput / limit
# throughput>.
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

server=""
stop_server() {
  exec 3>&- 2>/dev/null || true
  [ -n "$server" ] && wait "$server" 2>/dev/null || true
  server=""
  rm -rf "$work/service" "$work/state" "$work/hold"
}
cleanup() {
  stop_server
  rm -f "$work/stream.bin"
  [ "$keep_work" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

source "$root/bench/common.sh"
bin=$(build_bench orvanta_bench_upload)

dcp="$work/DCP Bench"
[ -f "$dcp/ASSETMAP.xml" ] || "$bin" make-dcp "$dcp" "$bytes"

start_server() {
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
}

# The stream's file: every file of the DCP end to end, as the service lists
# them; its digest is the one header the single PUT needs.
start_server
stream="$work/stream.bin"
: >"$stream"
while read -r _ _ _ path; do cat "$dcp/$path" >>"$stream"; done <"$work/env.files"
stream_bytes=$(stat -c %s "$stream")
stream_md5=$(openssl md5 -binary <"$stream" | base64)
stop_server

now() { date +%s.%N; }

# The limit: MD5 of every file, one PUT of all the bytes, its completion.
limit_run() {
  local start md5_end put_end end answer url
  local stream_base="$RECEIVER_URL/v1/deliveries/$STREAM_DELIVERY/files/$STREAM_FILE"
  start=$(now)
  while read -r _ _ _ path; do openssl md5 -binary <"$dcp/$path" >/dev/null; done <"$work/env.files"
  md5_end=$(now)
  answer=$(curl -sS -f -X POST -H "Authorization: Bearer $STREAM_TOKEN" \
    -H "Content-Type: application/json" --data "{\"content_md5\":\"$stream_md5\"}" \
    "$stream_base/parts/1/url")
  url=$(sed -n 's/.*"url":"\([^"]*\)".*/\1/p' <<<"$answer")
  curl -sS -f -o /dev/null -T "$stream" -H "Content-MD5: $stream_md5" "$url"
  put_end=$(now)
  curl -sS -f -o /dev/null -X POST -H "Authorization: Bearer $STREAM_TOKEN" \
    -H "Content-Type: application/json" --data '{}' "$stream_base/complete"
  end=$(now)
  echo "$(echo "$end - $start" | bc -l) $(echo "$md5_end - $start" | bc -l)" \
    "$(echo "$put_end - $md5_end" | bc -l) $(echo "$end - $put_end" | bc -l)"
}

ratios=()
for round in 1 2 3; do
  sync
  start_server
  "$bin" upload "$work/env" "$dcp" "$work/state/upload.sqlite" >"$work/upload.out"
  upload_seconds=$(sed -n 's/^upload_seconds=//p' "$work/upload.out")
  upload_bytes=$(sed -n 's/^upload_bytes=//p' "$work/upload.out")
  upload_rss_kib=$(sed -n 's/^upload_peak_rss_kib=//p' "$work/upload.out")
  read -r limit_seconds md5_seconds put_seconds complete_seconds <<<"$(limit_run)"
  stop_server
  line=$(awk -v ub="$upload_bytes" -v us="$upload_seconds" -v sb="$stream_bytes" \
    -v ls="$limit_seconds" -v md5="$md5_seconds" -v put="$put_seconds" -v done="$complete_seconds" \
    -v round="$round" 'BEGIN {
    up = ub / us / 1e6; limit = sb / ls / 1e6;
    printf "round %d: upload %.0f bytes in %.2f s = %.1f MB/s; limit %.0f bytes in %.2f s" \
      " (md5 %.2f s, put %.2f s, completion %.2f s) = %.1f MB/s; ratio %.3f\n", \
      round, ub, us, up, sb, ls, md5, put, done, limit, up / limit;
  }')
  echo "$line"
  ratios+=("${line##* }")
done

printf 'upload_peak_rss_mib=%.1f (target <= part size %d MiB + 64 MiB)\n' \
  "$(echo "$upload_rss_kib / 1024" | bc -l)" "$((part / 1048576))"
echo "upload_vs_limit_ratio=$(median "${ratios[@]}")"
