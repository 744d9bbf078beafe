// The driver of bench/page.sh: serves the built page and the big view on the
// loopback address, runs bench/page-harness.js in the page in Chromium
// (playwright-core) and in WebKitGTK (the window's engine, through
// orvanta_bench_page under xvfb-run), and prints for each the median and
// worst main-thread time per published view, the longest single task, the
// first render, the time until every row is drawn and the longest frame on
// the way, and the main thread's time per second with nothing published; the last line is page_update_ms=<WebKitGTK median>.
//
//   node bench/page.mjs DIST VIEW_JSON PAGE_BINARY
// ORVANTA_PAGE_ENGINES (default "chromium,webkitgtk") chooses the engines.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';

const [dist, viewFile, pageBinary] = process.argv.slice(2);
const root = fileURLToPath(new URL('..', import.meta.url));
const harnessFile = join(root, 'bench/page-harness.js');
const harness = readFileSync(harnessFile, 'utf8');
const { chromium } = createRequire(join(root, 'ui/package.json'))('playwright-core');
const CHROMIUM = process.env.ORVANTA_CHROMIUM ?? '/usr/bin/chromium';
const CSP = "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self'";
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

function serve() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const file = path === '/__bench/view.json' ? viewFile : join(dist, path === '/' ? 'index.html' : path);
    if (!(file === viewFile || file.startsWith(dist)) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'content-security-policy': CSP });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function runChromium(address) {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
  });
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
    ` first render ${result.first.toFixed(0)} ms, every row drawn after ${result.full.ms.toFixed(0)} ms` +
    ` (longest frame ${result.full.longestFrame.toFixed(0)} ms); idle ${result.idle.toFixed(1)} ms/s;` +
    ` ${result.rows} rows, ${result.elements} elements`;
  console.log(line);
  return median;
}

const server = await serve();
const address = `http://127.0.0.1:${server.address().port}/`;
try {
  const engines = (process.env.ORVANTA_PAGE_ENGINES ?? 'chromium,webkitgtk').split(',');
  if (engines.includes('chromium')) summary('chromium', await runChromium(address));
  if (engines.includes('webkitgtk')) {
    const webkit = summary('webkitgtk', await runWebKit(address));
    console.log(`page_update_ms=${webkit.toFixed(1)}`);
  }
} finally {
  server.close();
}
