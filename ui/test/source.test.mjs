// Rules on the page's source and build: no raw-HTML API, every text key it
// looks up present in all four tables, and the size of what it ships.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import ts from 'typescript';
import { DIST_DIR, REPO_DIR, UI_DIR } from './harness.mjs';

const SRC = join(UI_DIR, 'src');
const RAW_HTML = new Set(['dangerouslySetInnerHTML', 'innerHTML', 'outerHTML', 'insertAdjacentHTML', 'write', 'writeln']);

function sources() {
  return readdirSync(SRC)
    .filter((file) => /\.tsx?$/.test(file))
    .map((file) => {
      const path = join(SRC, file);
      return ts.createSourceFile(path, readFileSync(path, 'utf8'), ts.ScriptTarget.ES2022, true, ts.ScriptKind.TSX);
    });
}

function walk(node, visit) {
  visit(node);
  node.forEachChild((child) => walk(child, visit));
}

// Where a source names a raw-HTML API: a JSX attribute, a property access
// or an element access by that name (document.write included).
function rawHtmlUses(source) {
  const found = [];
  const where = (node) => `${source.fileName}:${source.getLineAndCharacterOfPosition(node.getStart()).line + 1}`;
  walk(source, (node) => {
    let name = null;
    if (ts.isJsxAttribute(node)) name = node.name.getText();
    else if (ts.isPropertyAccessExpression(node)) name = node.name.text;
    else if (ts.isElementAccessExpression(node) && ts.isStringLiteralLike(node.argumentExpression)) {
      name = node.argumentExpression.text;
    }
    if (name === 'write' || name === 'writeln') {
      if (!/^document\b/.test(node.getText())) name = null;
    }
    if (name !== null && RAW_HTML.has(name)) found.push(`${where(node)} ${name}`);
  });
  return found;
}

test('no source uses a raw-HTML API', () => {
  assert.deepEqual(sources().flatMap(rawHtmlUses), []);
});

test('the raw-HTML rule finds each form it bans', () => {
  const cases = [
    ['const a = <div dangerouslySetInnerHTML={{ __html: x }} />;', 1],
    ['el.innerHTML = x;', 1],
    ["el['outerHTML'] = x;", 1],
    ["el.insertAdjacentHTML('beforeend', x);", 1],
    ['document.write(x);', 1],
    ['stream.write(x); el.textContent = x;', 0],
  ];
  for (const [code, count] of cases) {
    const source = ts.createSourceFile('case.tsx', code, ts.ScriptTarget.ES2022, true, ts.ScriptKind.TSX);
    assert.equal(rawHtmlUses(source).length, count, code);
  }
});

test('the page holds no external link', () => {
  for (const source of sources()) {
    const links = source.text.match(/https?:\/\/[^\s'"`]+/g) ?? [];
    // The SVG namespace of the generated demo posters is a name, not a link.
    assert.deepEqual(
      links.filter((link) => link !== 'http://www.w3.org/2000/svg'),
      [],
      source.fileName,
    );
  }
});

const TABLES = Object.fromEntries(
  ['fr', 'en', 'es', 'de'].map((language) => [
    language,
    JSON.parse(readFileSync(join(REPO_DIR, 'desktop/core/texts', language + '.json'), 'utf8')),
  ]),
);
const KEY = /^(ui|account|format|refused|role|status|step)\.[a-z0-9_.]+$/;

test('every text key the page names exists in all four tables', () => {
  const keys = new Set();
  for (const source of sources()) {
    walk(source, (node) => {
      if (ts.isStringLiteralLike(node) && KEY.test(node.text)) keys.add(node.text);
    });
  }
  assert.ok(keys.size > 100, 'the key scan found the page texts');
  const missing = [];
  for (const key of keys) {
    for (const [language, table] of Object.entries(TABLES)) {
      if (typeof table[key] !== 'string') missing.push(`${language}: ${key}`);
    }
  }
  assert.deepEqual(missing, []);
});

test('the built script and style sheet stay within 60 KB after gzip', () => {
  const bytes = ['index.js', 'index.css']
    .map((file) => gzipSync(readFileSync(join(DIST_DIR, 'assets', file)), { level: 9 }).length)
    .reduce((a, b) => a + b, 0);
  console.log(`page_bundle_gzip_bytes=${bytes}`);
  assert.ok(bytes <= 60 * 1024, `${bytes} bytes`);
});

test('the built page loads only its own files by relative path, fonts included', () => {
  const html = readFileSync(join(DIST_DIR, 'index.html'), 'utf8');
  assert.match(html, /<script type="module"[^>]* src="\.\/assets\/index\.js"/);
  assert.match(html, /<link rel="stylesheet"[^>]* href="\.\/assets\/index\.css"/);
  assert.doesNotMatch(html, /<script(?![^>]*src=)[^>]*>/, 'no inline script');
  const fonts = readdirSync(join(DIST_DIR, 'assets')).filter((file) => /\.woff2?$/.test(file)).sort();
  assert.deepEqual(fonts, [
    'poppins-latin-400-normal.woff',
    'poppins-latin-400-normal.woff2',
    'poppins-latin-500-normal.woff',
    'poppins-latin-500-normal.woff2',
    'poppins-latin-600-normal.woff',
    'poppins-latin-600-normal.woff2',
  ]);
  const css = readFileSync(join(DIST_DIR, 'assets/index.css'), 'utf8');
  for (const font of fonts) assert.ok(css.includes(`url(./${font})`), font);
});
