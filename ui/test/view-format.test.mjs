// The page reads the documents the native side writes: its types follow the
// shared key-order schema, its fixtures are documents of that form, and
// every golden document of the C++ writer renders.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import ts from 'typescript';
import { loadFixtures, openPage, pushArtwork, pushView, REPO_DIR, setUp, UI_DIR } from './harness.mjs';
import { checkDocument, SCHEMA, typeScriptOf } from './schema.mjs';

const GOLDEN_DIR = join(REPO_DIR, 'desktop/core/tests/view/golden');

// Declarations of src/view.ts: interfaces as [name, type text] lists,
// aliases as their type nodes.
function pageDeclarations() {
  const file = join(UI_DIR, 'src/view.ts');
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.ES2022, true);
  const interfaces = new Map();
  const aliases = new Map();
  const members = (nodes) =>
    nodes.filter(ts.isPropertySignature).map((m) => [m.name.getText(), m.type.getText().replace(/\s+/g, ' ')]);
  for (const statement of source.statements) {
    if (ts.isInterfaceDeclaration(statement)) interfaces.set(statement.name.text, members(statement.members));
    if (ts.isTypeAliasDeclaration(statement)) aliases.set(statement.name.text, statement.type);
  }
  return { interfaces, aliases, members };
}

// A float may be null in a document (not finite), so the page may declare
// it nullable.
function sameType(declared, type) {
  const expected = typeScriptOf(type);
  return declared === expected || (type === 'f32' && declared === 'number | null');
}

test('every record of the schema is a page type with the same keys, in order, of the same types', () => {
  const { interfaces } = pageDeclarations();
  for (const [name, keys] of Object.entries(SCHEMA.records)) {
    const declared = interfaces.get(name);
    assert.ok(declared, `src/view.ts declares no ${name}`);
    // Card variants carry their `kind` first.
    const own = declared[0]?.[0] === 'kind' ? declared.slice(1) : declared;
    assert.deepEqual(
      own.map(([key]) => key),
      keys.map(([key]) => key),
      name,
    );
    for (const [index, [key, type]] of keys.entries()) {
      assert.ok(sameType(own[index][1], type), `${name}.${key}: ${own[index][1]} for ${type}`);
    }
  }
});

test('every enumeration of the schema is a page type with the same values in order', () => {
  const { aliases } = pageDeclarations();
  for (const [name, values] of Object.entries(SCHEMA.enums)) {
    const node = aliases.get(name);
    assert.ok(node && ts.isUnionTypeNode(node), `src/view.ts declares no union ${name}`);
    assert.deepEqual(
      node.types.map((t) => t.literal.text),
      values,
      name,
    );
  }
});

test('every tagged union of the schema is a page union with the same variants and keys', () => {
  const { aliases, interfaces, members } = pageDeclarations();
  for (const [name, variants] of Object.entries(SCHEMA.unions)) {
    const node = aliases.get(name);
    assert.ok(node && ts.isUnionTypeNode(node), `src/view.ts declares no union ${name}`);
    const declared = node.types.map((variant) => {
      // Either a type literal, an intersection of a kind literal and a
      // record, or the name of an interface that starts with `kind`.
      if (ts.isTypeLiteralNode(variant)) return members(variant.members);
      if (ts.isIntersectionTypeNode(variant)) {
        const [kind, record] = variant.types;
        return [...members(kind.members), ...interfaces.get(record.getText())];
      }
      const aliased = aliases.get(variant.getText());
      if (aliased && ts.isIntersectionTypeNode(aliased)) {
        const [kind, record] = aliased.types;
        return [...members(kind.members), ...interfaces.get(record.getText())];
      }
      return interfaces.get(variant.getText());
    });
    assert.deepEqual(
      declared.map((keys) => keys[0][1]),
      variants.map((v) => `'${v.kind}'`),
      name,
    );
    for (const [index, variant] of variants.entries()) {
      const keys = variant.record ? SCHEMA.records[variant.record] : (variant.keys ?? []);
      const own = declared[index].slice(1);
      assert.deepEqual(
        own.map(([key]) => key),
        keys.map(([key]) => key),
        `${name} ${variant.kind}`,
      );
      for (const [at, [key, type]] of keys.entries()) {
        assert.ok(sameType(own[at][1], type), `${name} ${variant.kind}.${key}: ${own[at][1]} for ${type}`);
      }
    }
  }
});

test('every fixture is a view document of the schema, and its images an artwork', async () => {
  const { FIXTURE_NAMES, fixtureShown } = await loadFixtures();
  for (const name of FIXTURE_NAMES) {
    const { view, images } = fixtureShown(name);
    assert.deepEqual(checkDocument(view, 'View'), [], name);
    assert.deepEqual(checkDocument({ generation: view.artworkGeneration, ...images }, 'Artwork'), [], name);
  }
});

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

const goldens = readdirSync(GOLDEN_DIR).filter((file) => file.endsWith('.json'));
const read = (file) => JSON.parse(readFileSync(join(GOLDEN_DIR, file), 'utf8'));
const isArtwork = (document) => 'generation' in document && !('screen' in document);

test('there are golden documents to render', () => assert.ok(goldens.some((file) => !isArtwork(read(file)))));

for (const file of goldens) {
  const document = read(file);
  if (isArtwork(document)) continue;
  test(`golden view ${file} renders`, async () => {
    const { page, errors, close } = await openPage(env, { bridge: true });
    try {
      await page.waitForFunction(() => window.__mock.handlers.view.length > 0);
      for (const artwork of goldens.map(read).filter(isArtwork)) await pushArtwork(page, artwork);
      await pushView(page, document);
      await page.locator('.frame').waitFor();
      assert.equal(await page.locator('html').getAttribute('lang'), document.locale);
      assert.ok((await page.locator('main').innerText()).length > 0);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
