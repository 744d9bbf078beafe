#!/usr/bin/env bash
# The window while a long list's posters arrive: builds the page and the
# program's window over a list of 1,000 uploads (orvanta_bench_posters, run
# under xvfb-run and a session bus of its own), whose poster thumbnails (of
# the program's size and quality, 160 px high) arrive 50 a second, each
# waking the publisher as the list's poster fetches do. Prints the artwork
# events the publisher sent and those the page was handed with their bytes,
# the longest frame and the clicks' delays while the posters arrive, the
# time until every row shows its poster, the page's peak memory beside that
# of the same list with every poster there at once, and the window process's
# own memory before the first poster and after the last in both runs; writes
# what the window shows halfway through to posters.png in the benchmark
# build. The last two lines are posters_click_worst_ms=<the slowest click's
# delay> and posters_program_growth_mib=<the window process's growth while
# the posters arrive>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
(cd "$root/ui" && npm run --silent build >/dev/null)
bin=$(build_bench orvanta_bench_posters)
rate=${ORVANTA_POSTERS_PER_SECOND:-50}

make_work posters
# The list fixture's uploads repeated to 1,000 rows, each with its poster.
(cd "$root/ui" && node --input-type=module -e '
  import { writeFileSync } from "node:fs";
  import { fixtureView } from "./test/harness.mjs";
  const view = await fixtureView("list");
  const model = view.transfers;
  view.authorizations = [];
  view.transfers = Array.from({ length: 1000 }, (_, n) => ({
    ...structuredClone(model[n % model.length]),
    id: "row-" + n,
    title: "Film " + n,
    posterKey: "poster/" + n,
  }));
  writeFileSync(process.argv[1], JSON.stringify(view));
' "$work/view.json")

shot="$(dirname "$bin")/posters.png"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$bin" "$work/view.json" "$shot" "$rate" \
  >"$work/out.txt" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
# The same list with every poster there at once: what the finished list
# alone needs.
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$bin" "$work/view.json" "$work/all.png" 0 \
  >"$work/all.txt" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
field() { sed -n "s/^.*\b$1=\([^ ]*\).*$/\1/p" "${2:-$work/out.txt}" | head -1; }

echo "posters: $(field posters) at $rate a second, thumbnails of $(field thumbnail_kb) KB (JPEG, 160 px high)"
echo "artwork events: $(field artwork_emitted) sent by the publisher, $(field artwork_handed) handed to the page," \
  "$(awk -v b="$(field bytes_handed)" 'BEGIN { printf "%.1f", b / 1048576 }') MiB handed"
echo "while the posters arrive: longest frame $(field worst_frame_ms) ms; $(field clicks) clicks," \
  "delay median $(field click_median_ms) ms, worst $(field click_worst_ms) ms"
echo "every row shows its poster $(field last_shown_s) s after the first arrived (arrival took $(field arrival_s) s)"
echo "page memory: peak $(field page_peak_mb) MiB, $(field page_end_mb) MiB at the end;" \
  "the finished list alone (every poster at once): peak $(field page_peak_mb "$work/all.txt") MiB"
growth() { echo $(($(field program_after_mb "$1") - $(field program_before_mb "$1"))); }
echo "window process memory: $(field program_before_mb) MiB before the first poster," \
  "$(field program_after_mb) MiB after the last (growth $(growth "$work/out.txt") MiB);" \
  "every poster at once: $(field program_before_mb "$work/all.txt") MiB before," \
  "$(field program_after_mb "$work/all.txt") MiB after (growth $(growth "$work/all.txt") MiB)"
echo "screenshot halfway: $shot"
echo "posters_click_worst_ms=$(field click_worst_ms)"
echo "posters_program_growth_mib=$(growth "$work/out.txt")"
