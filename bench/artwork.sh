#!/usr/bin/env bash
# The list's poster fetches and the upload sessions' images, each run a
# process of its own under the usual desktop limit of 1,024 open files:
#   - the shown session's logo from a quick host, asked for half a second
#     after 0, 24 and 150 list posters from a host that answers after five
#     seconds, and after 150 such posters and the images of 16 sessions not
#     shown whose bodies trickle: prints how long the logo took with each
#     (three runs, the median);
#   - sound JPEG posters of 3 to 4 MiB served over loopback HTTP, 20, 100,
#     150 (three runs each, the medians) and 1,000 (one run) asked for at
#     once through the list's poster fetch: prints for each count the time,
#     the posters that arrived, and the peaks of resident memory, open
#     descriptors and threads (with their counts before the posters were
#     asked for) and how many tries to open a file failed meanwhile;
#   - the 1,000 sound posters of one host beside the same over four hosts
#     (which have every background worker whatever one host's share), and
#     200 small posters answered after 200 ms each, of one host and over
#     four: the time, the posters a second and the most fetches at once;
#   - 1,000 sound posters of one host whose first address, 500th address,
#     or one address in 50 never answers (each ends at its 15 s time-out):
#     how many of the sound posters arrived with image, and when all ended;
#   - 150 and 1,000 posters asked for from a host that accepts and never
#     answers (each ends at its 15 s time-out): the same figures over the
#     first 20 seconds, with the posters ended by then;
#   - 20 sound posters asked for two seconds after 1,000 at a host that never
#     answers, and after 1,000 over four hosts that never answer: how many
#     arrived and when the last did, and how many of the 1,000 had ended and
#     when (within 60 s of the first);
#   - 1,000 small posters of a host that refuses connections for one second
#     after its 100th request: how many arrived with image, when all had
#     ended, and how many requests the host got once it listened again;
#   - a sign-out two seconds after 1,000 posters were asked for from a host
#     that never answers, then the next sign-in's 20 sound posters: how many
#     arrived and when the last did, and how many of the ended sign-in's
#     fetches began after the sign-out (within 60 s);
#   - the logo of upload B, shown two seconds after upload A, whose three
#     images hang at a host that never answers, as do 24 list posters: how
#     long B's logo took;
#   - on the last line artwork_150_vs_20_peak_ratio=<peak memory for 150 /
#     peak memory for 20 sound posters>.
# Fails when a sound poster did not arrive.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_artwork)

make_work artwork
start_server "$work/base" "$bench" serve
for _ in $(seq 600); do [ "$(wc -l <"$work/base")" -ge 4 ] && break; sleep 0.1; done
base=$(sed -n 1p "$work/base")
silent=$(sed -n 2p "$work/base")
four_silent=$(sed -n 4p "$work/base")
root_url=${base%posters/}
# The same posters and the waiting poster over four hosts: the first and
# three more.
spread_posters=$base
spread_wait=${root_url}wait/
for more in $(sed -n 3p "$work/base"); do
  spread_posters+=",${more}posters/"
  spread_wait+=",${more}wait/"
done

# A run of the benchmark program under the desktop's usual descriptor limit.
run() { (ulimit -n 1024 && "$bench" "$@") >"$work/run.txt"; }
field() { sed -n "s/^$1=//p" "$work/run.txt"; }

for load in "0 0" "24 0" "150 0" "150 16"; do
  read -r pending hidden <<<"$load"
  delays=()
  for _ in 1 2 3; do
    run logo "$root_url" "$pending" "$hidden"
    if [ "$(field logo)" != 1 ]; then
      echo "the logo did not come with $pending posters and $hidden images pending" >&2
      exit 1
    fi
    delays+=("$(field logo_seconds)")
  done
  printf 'shown logo with %d list posters and %d hidden sessions'"'"' images pending from a slow host: %.2f s (runs: %s s)\n' \
    "$pending" "$hidden" "$(median "${delays[@]}")" "${delays[*]}"
done

# One line of figures for COUNT posters from the last runs: the medians of
# the arrays filled by measure.
report() {
  printf '%s %d posters: %d arrived, %d ended, %.2f s, peak memory %.1f MiB, peak descriptors %d (%d before), peak threads %d (%d before), failed opens %d\n' \
    "$1" "$2" "$(median "${arrived[@]}")" "$(median "${ended[@]}")" "$(median "${times[@]}")" \
    "$(echo "$(median "${peaks[@]}") / 1024" | bc -l)" "$(median "${fds[@]}")" \
    "$(median "${fds0[@]}")" "$(median "${threads[@]}")" "$(median "${threads0[@]}")" \
    "$(median "${failed[@]}")"
}
# RUNS runs of fetch with the rest of the arguments, their figures kept.
measure() {
  local runs=$1
  shift
  arrived=() ended=() times=() peaks=() fds=() fds0=() threads=() threads0=() failed=()
  for _ in $(seq "$runs"); do
    run fetch "$@"
    arrived+=("$(field thumbnails)")
    ended+=("$(field ended)")
    times+=("$(field seconds)")
    peaks+=("$(field peak_rss_kib)")
    fds+=("$(field peak_fds)")
    fds0+=("$(field fds_at_start)")
    threads+=("$(field peak_threads)")
    threads0+=("$(field threads_at_start)")
    failed+=("$(field failed_opens)")
  done
}

declare -A peak
short=""
for count in 20 100 150 1000; do
  runs=3
  [ "$count" -gt 150 ] && runs=1
  measure "$runs" "$base" "$count"
  [ "$(median "${arrived[@]}")" = "$count" ] || short+=" $count"
  peak[$count]=$(median "${peaks[@]}")
  report sound "$count"
done
one_host="$(field seconds) $(field most_at_once)"

# The figures of the last run of fetch: seconds, posters a second, the most
# fetches at once.
rate() { printf '%.2f s (%.1f a second), at most %d fetches at once' "$(field seconds)" \
  "$(echo "$(field thumbnails) / $(field seconds)" | bc -l)" "$(field most_at_once)"; }
# One host alone, and the same posters over four hosts, which have every
# background worker whatever the share of one host.
read -r seconds most <<<"$one_host"
run fetch "$spread_posters" 1000
[ "$(field thumbnails)" = 1000 ] || short+=" 1000-over-four-hosts"
printf '1000 sound posters of one host: %.2f s (%.1f a second), at most %d fetches at once; over four hosts (every background worker): %s\n' \
  "$seconds" "$(echo "1000 / $seconds" | bc -l)" "$most" "$(rate)"
run fetch "${root_url}wait/" 200
[ "$(field thumbnails)" = 200 ] || short+=" 200-answered-after-200-ms"
waited_one=$(rate)
run fetch "$spread_wait" 200
[ "$(field thumbnails)" = 200 ] || short+=" 200-answered-after-200-ms-over-four-hosts"
printf '200 small posters answered after 200 ms, of one host: %s; over four hosts (every background worker): %s\n' \
  "$waited_one" "$(rate)"

# One host that never answers one address, or one in 50, of 1,000 sound
# posters; that address ends at its 15 s time-out.
for row in "0:the first address" "499:the 500th address" "$(seq -s, 0 50 999):one address in 50"; do
  never=${row%%:*}
  run fetch "$base" 1000 600 "$never"
  sound=$((1000 - $(field never)))
  [ "$(field thumbnails)" = "$sound" ] || short+=" 1000-with-${row#*:}-never-answering"
  printf '1000 posters of one host, %s never answering: %d of %d sound posters arrived with image, %d ended in %.2f s\n' \
    "${row#*:}" "$(field thumbnails)" "$sound" "$(field ended)" "$(field seconds)"
done

for count in 150 1000; do
  measure 1 "$silent" "$count" 20
  report "never answered, first 20 s:" "$count"
done

run behind "$base" "$silent" 1000 60
[ "$(field sound_arrived)" = 20 ] || short+=" 20-behind-1000-never-answered"
printf '20 sound posters asked 2 s after 1000 at a host that never answers: %d of 20 arrived within %.2f s; %d of the 1000 ended within %.2f s\n' \
  "$(field sound_arrived)" "$(field sound_seconds)" "$(field stuck_ended)" "$(field stuck_seconds)"

run behind "$base" "$four_silent" 1000 60
[ "$(field sound_arrived)" = 20 ] || short+=" 20-behind-1000-over-four-never-answering"
printf '20 sound posters asked 2 s after 1000 over four hosts that never answer: %d of 20 arrived within %.2f s; %d of the 1000 ended within %.2f s\n' \
  "$(field sound_arrived)" "$(field sound_seconds)" "$(field stuck_ended)" "$(field stuck_seconds)"

run refusing 1000 100 1000 120
printf '1000 small posters of a host that refuses connections for 1 s after its 100th request: %d of 1000 arrived with image, %d ended in %.2f s; %d requests once it listened again\n' \
  "$(field posters_arrived)" "$(field posters_ended)" "$(field posters_seconds)" "$(field asked_after_gap)"

run signout "$base" "$silent" 1000 60
[ "$(field next_arrived)" = 20 ] || short+=" 20-after-sign-out"
printf "sign-out with 1000 posters pending at a host that never answers: %d of the next sign-in's 20 sound posters arrived within %.2f s; the ended sign-in's fetches begun after the sign-out: %d (within 60 s)\n" \
  "$(field next_arrived)" "$(field next_seconds)" "$(field ended_sign_in_begun_after)"

run switch "$root_url" "$silent"
[ "$(field logo)" = 1 ] || { echo "the next screen's logo did not come" >&2; exit 1; }
printf 'shown logo after switching away from an upload whose images hang, list posters hanging: %.2f s\n' \
  "$(field logo_seconds)"

printf 'artwork_150_vs_20_peak_ratio=%.3f\n' "$(echo "${peak[150]} / ${peak[20]}" | bc -l)"
if [ -n "$short" ]; then
  echo "not every sound poster arrived with counts:$short" >&2
  exit 1
fi
