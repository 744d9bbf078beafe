#!/usr/bin/env bash
# The page with a busy workspace: builds the page (ui/dist) and the view of
# 1,000 uploads, 1,000 receptions and 200 kept DCPs (orvanta_bench_view),
# then shows it in WebKitGTK, the window's engine (orvanta_bench_page under
# xvfb-run), and in Chromium (playwright-core), and prints for each engine
# the main-thread time per published view (median and worst of 50, one per
# 100 ms, and the longest single task), the first render, the main
# thread's time per second with nothing published, and on a line of its own
# the longest frame while the rest of the list draws after the first
# screenful. The last two lines are page_draw_frame_ms=<WebKitGTK longest
# frame while the list draws> and page_update_ms=<WebKitGTK median>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
view_bin=$(build_bench orvanta_bench_view)
page_bin=$(build_bench orvanta_bench_page)
(cd "$root/ui" && npm run --silent build >/dev/null)

work=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-page-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$view_bin" "$work/view.json"
node "$root/bench/page.mjs" "$work/view.json" "$page_bin"
