// Shared set-up of the page tests: the built page served on the loopback
// address, Debian's Chromium driven by playwright-core, and a stand-in for
// the shell's bridge that records every command and lets a test answer.

import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const UI_DIR = fileURLToPath(new URL('..', import.meta.url));
export const DIST_DIR = join(UI_DIR, 'dist');
export const REPO_DIR = join(UI_DIR, '..');
const AXE = join(UI_DIR, 'node_modules/axe-core/axe.min.js');
const SERIOUS_FINDINGS = join(UI_DIR, 'test/serious-findings.js');
const SIDEWAYS_FAULTS = join(UI_DIR, 'test/sideways-faults.js');
export const CHROMIUM = process.env.ORVANTA_CHROMIUM ?? '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

// The window's content security policy, so that anything it would block
// fails here too.
export const CSP = "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self'";

// Serves the built page and, at their own addresses, the files of `extra`
// (address to file).
export async function serveDist(extra = {}) {
  if (!existsSync(join(DIST_DIR, 'index.html'))) throw new Error('ui/dist is missing: run npm run build first');
  // The accessibility checker is served beside the page so that the
  // content security policy admits it.
  const beside = new Map(
    Object.entries({
      '/__test/axe.js': AXE,
      '/__test/serious-findings.js': SERIOUS_FINDINGS,
      '/__test/sideways-faults.js': SIDEWAYS_FAULTS,
      ...extra,
    }),
  );
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    const named = beside.get(path);
    const file = named ?? join(DIST_DIR, path === '/' ? 'index.html' : path);
    if (!(named || file.startsWith(DIST_DIR)) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'content-security-policy': CSP,
    });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export async function launch() {
  if (!existsSync(CHROMIUM)) throw new Error(`Chromium not found at ${CHROMIUM} (Debian package "chromium")`);
  return chromium.launch({
    executablePath: CHROMIUM,
    args: [
      '--no-sandbox',
      '--headless',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
    ],
  });
}

// One browser and one server for a test file.
export async function setUp() {
  const [server, browser] = await Promise.all([serveDist(), launch()]);
  return {
    server,
    browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// A page at the window's size that fails the test on any page error or
// console error.
export async function openPage(env, { fixture, bridge = false, query, holdListens = false } = {}) {
  const context = await env.browser.newContext({ viewport: { width: 1120, height: 820 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push('console error: ' + message.text());
  });
  if (bridge) await page.addInitScript(installMockBridge);
  if (holdListens) await page.addInitScript(() => (window.__mock.holdListens = true));
  const search = fixture !== undefined ? '?fixture=' + encodeURIComponent(fixture) : (query ?? '');
  await page.goto(env.server.url + search);
  return {
    page,
    errors,
    async close() {
      await context.close();
    },
  };
}

// Runs in the page before its script: a bridge that records each invoke and
// keeps its promise open until the test answers it.
function installMockBridge() {
  const calls = [];
  const handlers = { view: [], artwork: [] };
  const listens = [];
  window.__mock = {
    calls,
    listens,
    handlers,
    // Answers the oldest open call of that command.
    answer(command, ok, value) {
      const call = calls.find((c) => c.command === command && !c.answered);
      if (!call) throw new Error('no open call of ' + command);
      call.answered = true;
      if (ok) call.resolve(value);
      else call.reject(new Error(value ?? 'refused'));
    },
    emit(event, payload) {
      for (const handler of handlers[event] ?? []) handler({ payload });
    },
    releaseListens() {
      for (const release of listens.splice(0)) release();
    },
    holdListens: false,
  };
  window.orvantaBridge = {
    invoke(command, args) {
      return new Promise((resolve, reject) => {
        calls.push({ command, args: JSON.parse(JSON.stringify(args)), resolve, reject, answered: false });
        // Action commands answer at once unless the test holds them.
        if (!['view', 'artwork', 'save_title', 'save_note', 'start'].includes(command) && !window.__mock.holdAll) {
          calls[calls.length - 1].answered = true;
          resolve(null);
        }
      });
    },
    listen(event, handler) {
      const register = () => {
        (handlers[event] ??= []).push(handler);
        return () => {
          handlers[event] = handlers[event].filter((h) => h !== handler);
        };
      };
      if (!window.__mock.holdListens) return Promise.resolve(register());
      return new Promise((resolve) => listens.push(() => resolve(register())));
    },
  };
}

// The commands sent so far, as [name, args] pairs, leaving out `view` and
// `artwork`.
export async function sentCommands(page) {
  return page.evaluate(() =>
    window.__mock.calls.filter((c) => c.command !== 'view' && c.command !== 'artwork').map((c) => [c.command, c.args]),
  );
}

export async function clearCommands(page) {
  await page.evaluate(() => {
    const calls = window.__mock.calls;
    for (let i = calls.length - 1; i >= 0; i--) if (calls[i].command !== 'view' && calls[i].command !== 'artwork') calls.splice(i, 1);
  });
}

// The page's demo views, built for node so that tests can push them through
// the bridge and change them.
let fixtureModule = null;
export async function loadFixtures() {
  if (!fixtureModule) {
    const { build } = await import('vite');
    // The built module is needed only until it is imported.
    const outDir = mkdtempSync(join(tmpdir(), 'orvanta-fixtures-'));
    try {
      await build({
        configFile: false,
        root: UI_DIR,
        logLevel: 'silent',
        build: {
          outDir,
          emptyOutDir: true,
          minify: false,
          lib: { entry: join(UI_DIR, 'src/fixtures.ts'), formats: ['es'], fileName: () => 'fixtures.mjs' },
        },
      });
      fixtureModule = await import(join(outDir, 'fixtures.mjs'));
    } finally {
      rmSync(outDir, { recursive: true, force: true });
    }
  }
  return fixtureModule;
}

// A fixture's view, deep-copied so that a test may change it.
export async function fixtureView(name) {
  const { fixtureShown } = await loadFixtures();
  return structuredClone(fixtureShown(name).view);
}

// Lets the page render and run its effects.
export async function settle(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

// Pushes a view or an artwork as the shell's events would.
export async function pushView(page, view) {
  await page.evaluate((v) => window.__mock.emit('view', v), view);
  await settle(page);
}
export async function pushArtwork(page, artwork) {
  await page.evaluate((a) => window.__mock.emit('artwork', a), artwork);
  await settle(page);
}

// A page inside the stand-in shell, showing `shown`: a fixture's name (with
// that fixture's images), a whole view (with no images) or a view with its
// images ({ view, images }), the images as the artwork of the view's
// generation.
export async function openShown(env, shown) {
  const opened = await openPage(env, { bridge: true });
  const { page } = opened;
  const { fixtureShown } = await loadFixtures();
  const named =
    typeof shown === 'string' ? structuredClone(fixtureShown(shown)) : 'images' in shown ? shown : null;
  const view = named ? named.view : shown;
  const images = named ? named.images : { logo: null, poster: null, distributorLogo: null, thumbnails: [] };
  await page.waitForFunction(() => window.__mock.calls.some((c) => c.command === 'view'));
  await page.evaluate(
    ({ view, artwork }) => {
      window.__mock.answer('artwork', true, artwork);
      window.__mock.answer('view', true, view);
    },
    { view, artwork: { generation: view.artworkGeneration, ...images } },
  );
  await page.locator('.frame').waitFor();
  return opened;
}
