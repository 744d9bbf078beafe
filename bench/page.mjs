// The driver of bench/page.sh: serves the built page (ui/dist) and the big
// view on the loopback address as the page tests do, runs bench/page-harness.js in the page in Chromium
// (playwright-core) and in WebKitGTK (the window's engine, through
// orvanta_bench_page under xvfb-run), and prints for each the median and
// worst main-thread time per published view, the longest single task, the
// first render, and the main thread's time per second with nothing
// published; then, on a line of its own, the longest frame while the rest of
// the list draws after the first screenful (and the time until every row is
// drawn). The last two lines are page_draw_frame_ms=<WebKitGTK longest frame
// while the list draws> and page_update_ms=<WebKitGTK median>.
//
//   node bench/page.mjs VIEW_JSON PAGE_BINARY
// ORVANTA_PAGE_ENGINES (default "chromium,webkitgtk") chooses the engines.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serveDist } from '../ui/test/harness.mjs';

const [viewFile, pageBinary] = process.argv.slice(2);
const root = fileURLToPath(new URL('..', import.meta.url));
const harnessFile = join(root, 'bench/page-harness.js');
const harness = readFileSync(harnessFile, 'utf8');

async function runChromium(address) {
  const browser = await launch();
  try {
    const page = await browser.newPage({ viewport: { width: 1120, height: 820 } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    const taskSeconds = async () =>
      (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    let idleStart = 0;
    let idleAt = 0;
    let idle = -1;
    const outcome = new Promise((resolve, reject) => {
      page.exposeFunction('__benchNote', async (text) => {
        if (text === 'idle-start') {
          idleStart = await taskSeconds();
          idleAt = performance.now();
        } else if (text === 'idle-end') {
          idle = ((await taskSeconds()) - idleStart) * 1000 / ((performance.now() - idleAt) / 1000);
        } else if (text.startsWith('result:')) {
          resolve(JSON.parse(text.slice(7)));
        } else if (text.startsWith('error:')) {
          reject(new Error(text.slice(6)));
        }
      });
    });
    await page.addInitScript(harness);
    await page.goto(address);
    const result = await outcome;
    return { ...result, idle };
  } finally {
    await browser.close();
  }
}

function runWebKit(address) {
  return new Promise((resolve, reject) => {
    const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', pageBinary, address, harnessFile], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (data) => (out += data));
    child.on('exit', (code) => {
      const result = /^result=(.*)$/m.exec(out);
      const idle = /^idle_main_thread_ms_per_s=(.*)$/m.exec(out);
      if (code !== 0 || !result) reject(new Error('the WebKitGTK run failed (' + code + ')'));
      else resolve({ ...JSON.parse(result[1]), idle: Number(idle[1]) });
    });
  });
}

function summary(name, result) {
  const totals = result.updates.map((u) => u.total).sort((a, b) => a - b);
  const longest = Math.max(...result.updates.flatMap((u) => [u.script, u.frame]));
  const median = totals[Math.floor(totals.length / 2)];
  const middle = (key) => result.updates.map((u) => u[key]).sort((a, b) => a - b)[Math.floor(totals.length / 2)];
  const line =
    `${name}: per update median ${median.toFixed(1)} ms, worst ${totals[totals.length - 1].toFixed(1)} ms,` +
    ` (script and layout ${middle('script').toFixed(1)} ms, frame ${middle('frame').toFixed(1)} ms), longest task ${longest.toFixed(1)} ms, tasks over 50 ms ${result.updates.filter((u) => u.script > 50 || u.frame > 50).length}/50;` +
    ` first render ${result.first.toFixed(0)} ms; idle ${result.idle.toFixed(1)} ms/s;` +
    ` ${result.rows} rows, ${result.elements} elements`;
  console.log(line);
  console.log(
    `${name}: longest frame while the list draws ${result.full.longestFrame.toFixed(0)} ms` +
      ` (every row drawn after ${result.full.ms.toFixed(0)} ms, in ${result.full.frames} frames)`,
  );
  return { median, drawFrame: result.full.longestFrame };
}

const server = await serveDist({ '/__bench/view.json': viewFile });
const address = server.url;
try {
  const engines = (process.env.ORVANTA_PAGE_ENGINES ?? 'chromium,webkitgtk').split(',');
  if (engines.includes('chromium')) summary('chromium', await runChromium(address));
  if (engines.includes('webkitgtk')) {
    const webkit = summary('webkitgtk', await runWebKit(address));
    console.log(`page_draw_frame_ms=${webkit.drawFrame.toFixed(0)}`);
    console.log(`page_update_ms=${webkit.median.toFixed(1)}`);
  }
} finally {
  server.close();
}
