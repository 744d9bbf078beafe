// A long list stays cheap: it shows its first rows at once and the rest over
// the next frames, every drawn row is there for screen readers, the moving
// stripes slide on the compositor, bars stand still off the screen (and
// everywhere for those who ask for less motion), the placeholder of a row
// is one element, and a row that is drawn again only when its own record
// changed still shows every change that reaches it.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fixtureView, openShown, pushArtwork, pushView, setUp } from './harness.mjs';

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

// The list fixture with its uploads repeated to `count` rows.
async function longList(count) {
  const view = await fixtureView('list');
  const model = view.transfers;
  view.transfers = Array.from({ length: count }, (_, n) => ({
    ...structuredClone(model[n % model.length]),
    id: 'row-' + n,
    title: 'Film ' + n,
  }));
  return view;
}

async function withScreen(view, body, { reducedMotion = 'no-preference' } = {}) {
  const { page, errors, close } = await openShown(env, view);
  try {
    await page.emulateMedia({ reducedMotion });
    await body(page);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
}

// Every row of a list of `count` is in the document.
const allDrawn = (page, count) => page.waitForFunction((n) => document.querySelectorAll('.row').length === n, count);

test('a long list shows its first rows in the task that draws it and every row in the frames after', async () => {
  const big = await longList(300);
  const small = await longList(3);
  await withScreen(big, async (page) => {
    await allDrawn(page, 300);
    // Rows counted in the same task as the view's render: no frame between.
    const rowsAtOnce = (view) =>
      page.evaluate(async (v) => {
        window.__mock.emit('view', v);
        for (let i = 0; i < 5; i++) await Promise.resolve();
        return document.querySelectorAll('.row').length;
      }, view);
    assert.equal(await rowsAtOnce(small), 3);
    await allDrawn(page, 3);
    // A list that grows by many rows at once draws them in steps too.
    const first = await rowsAtOnce(big);
    assert.ok(first > 3 && first < 300, `${first} rows at once`);
    await allDrawn(page, 300);
    assert.equal(await page.locator('.row').nth(299).locator('.row-title').textContent(), 'Film 299');
  });
});

test('rows far below the screen are drawn without being scrolled to', async () => {
  await withScreen(await longList(300), async (page) => {
    await allDrawn(page, 300);
    const drawn = (n) =>
      document.querySelectorAll('.row')[n].querySelector('.row-title').checkVisibility({ contentVisibilityAuto: true });
    assert.equal(await page.evaluate(drawn, 0), true);
    assert.equal(await page.evaluate(drawn, 250), true);
    assert.equal(await page.locator('.row').nth(250).locator('.row-title').innerText(), 'Film 250');
  });
});

// A list of each kind with `count` items titled "Film 0" to "Film <count - 1>",
// built from its fixture's first item.
const LONG_LISTS = [
  { name: 'uploads', fixture: 'list', list: 'transfers', id: 'id' },
  // Receptions on their own (no batch) show their title.
  { name: 'receptions', fixture: 'receptions', list: 'receptions', id: 'id', change: { batchId: null, film: null, distributor: null } },
  { name: 'kept DCPs', fixture: 'dcps', list: 'dcps', id: 'dcpId' },
  { name: 'archives', fixture: 'archives', list: 'archives', id: 'id' },
];

async function longListOf({ fixture, list, id, change = {} }, count) {
  const view = await fixtureView(fixture);
  const model = view[list][0];
  view[list] = Array.from({ length: count }, (_, n) => ({
    ...structuredClone(model),
    ...change,
    [id]: 'item-' + n,
    title: 'Film ' + n,
  }));
  return view;
}

// The titles among `titles` that the browser's accessibility tree holds (in
// a node that is not left out of it).
async function titlesInAccessibilityTree(page, titles) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const names = nodes.filter((node) => !node.ignored).map((node) => String(node.name?.value ?? ''));
    const holds = (title) => names.some((name) => new RegExp('(^|\\s)' + title + '(\\s|$)').test(name));
    return titles.filter(holds);
  } finally {
    await cdp.detach();
  }
}

test('every drawn row of a long list is there for screen readers, near the screen or far from it', async () => {
  const count = 300;
  const titles = ['Film 0', 'Film 149', 'Film ' + (count - 1)];
  const found = {};
  for (const kind of LONG_LISTS) {
    await withScreen(await longListOf(kind, count), async (page) => {
      await page.locator(`[title="Film ${count - 1}"]`).waitFor({ state: 'attached' });
      // The text of the screen, as read aloud or copied, holds every title.
      const read = await page.evaluate(() => document.body.innerText.match(/Film \d+/g) ?? []);
      found[kind.name] = { tree: await titlesInAccessibilityTree(page, titles), text: new Set(read).size };
    });
  }
  const expected = Object.fromEntries(LONG_LISTS.map((kind) => [kind.name, { tree: titles, text: count }]));
  assert.deepEqual(found, expected);
});

// A list's many stripes slide on the compositor; a panel's few repaint in
// place, as stripes taking a layer of their own while the panel comes up can
// show the window's engine the scrolling column blank for some frames.
test('moving stripes animate only a transform in a list and only their background in a panel, and nothing moves with reduced motion', async () => {
  const animated = (page) =>
    page.evaluate(() =>
      document
        .getAnimations()
        .map((animation) => animation.effect.getKeyframes().flatMap((frame) => Object.keys(frame)))
        .map((keys) => [...new Set(keys.filter((key) => !['offset', 'easing', 'composite', 'computedOffset'].includes(key)))]),
    );
  // A list marks its bars on the screen in the frame after it is drawn; a
  // panel's bars move from the start. What is read waits for either.
  const cases = [
    { screen: 'a list', view: await longList(6), drawn: '.rows .bar-moving[data-shown]', properties: ['transform'] },
    { screen: 'a transfer', view: await fixtureView('transfer'), drawn: '.bar-moving', properties: ['backgroundPosition'] },
  ];
  for (const { screen, view, drawn, properties } of cases) {
    await withScreen(view, async (page) => {
      await page.waitForSelector(drawn, { state: 'attached' });
      const seen = await animated(page);
      assert.ok(seen.length > 0, screen);
      // An engine may name the background's position by its two axes.
      const named = seen.flat().map((key) => (key.startsWith('backgroundPosition') ? 'backgroundPosition' : key));
      assert.deepEqual([...new Set(named)], properties, screen);
    });
    await withScreen(
      view,
      async (page) => {
        await page.waitForSelector(drawn, { state: 'attached' });
        assert.deepEqual(await animated(page), [], screen);
      },
      { reducedMotion: 'reduce' },
    );
  }
});

test('bars off the screen stand still (stripes stopped, a new value drawn at once) and move again once scrolled to', async () => {
  await withScreen(await longList(300), async (page) => {
    await allDrawn(page, 300);
    // What the bar of each of `rows` does: its stripes ("-" for a bar
    // without moving stripes) and how long its fill takes to reach a new value.
    await page.evaluate(() => {
      window.__motions = (rows) =>
        rows.map((n) => {
          const bar = document.querySelectorAll('.row')[n].querySelector('.bar');
          const fill = bar.querySelector('.bar-fill');
          const stripes = bar.classList.contains('bar-moving') ? getComputedStyle(fill, '::before').animationName : '-';
          return [stripes, getComputedStyle(fill).transitionDuration];
        });
    });
    const kinds = await page.evaluate(() =>
      [...document.querySelectorAll('.row')].map((row) =>
        row.querySelector('.bar-moving') ? 'moving' : row.querySelector('.bar') ? 'still' : null,
      ),
    );
    const first = (kind) => kinds.indexOf(kind);
    const last = (kind) => kinds.lastIndexOf(kind);
    const rows = { 'moving near': first('moving'), 'still near': first('still'), 'moving far': last('moving'), 'still far': last('still') };
    assert.ok(rows['moving far'] > 200 && rows['still far'] > 200, 'bars of both kinds far down the list');
    const ON = { moving: ['stripes', '0.15s'], still: ['-', '0.15s'] };
    const OFF = { moving: ['none', '0s'], still: ['-', '0s'] };
    const cases = [
      { scrolledTo: null, on: ['moving near', 'still near'], off: ['moving far', 'still far'] },
      { scrolledTo: 'moving far', on: ['moving far'], off: ['moving near', 'still near'] },
      { scrolledTo: 'still far', on: ['still far'], off: ['moving near', 'still near'] },
    ];
    for (const { scrolledTo, on, off } of cases) {
      if (scrolledTo) await page.locator('.row').nth(rows[scrolledTo]).scrollIntoViewIfNeeded();
      const names = [...on, ...off];
      const expected = names.map((name) => (on.includes(name) ? ON : OFF)[name.split(' ')[0]]);
      const shown = names.map((name) => rows[name]);
      // The bars on the screen are marked after a frame:
      // waits for the expected motions, then compares (a mismatch shows).
      await page
        .waitForFunction(
          ({ shown, expected }) => JSON.stringify(window.__motions(shown)) === JSON.stringify(expected),
          { shown, expected },
          { timeout: 5000 },
        )
        .catch(() => {});
      const seen = await page.evaluate((shown) => window.__motions(shown), shown);
      const byName = (values) => Object.fromEntries(names.map((name, i) => [name, values[i]]));
      assert.deepEqual(byName(seen), byName(expected), `scrolled to ${scrolledTo}`);
    }
  });
});

test('a row without a poster shows the placeholder as one element', async () => {
  const view = await longList(2);
  view.transfers.forEach((row) => (row.posterKey = null));
  await withScreen(view, async (page) => {
    assert.equal(await page.locator('.thumb .placeholder').count(), 2);
    assert.equal(await page.locator('.thumb .placeholder *').count(), 0);
    const mask = await page.evaluate(
      () => getComputedStyle(document.querySelector('.thumb .placeholder'), '::after').maskImage,
    );
    assert.match(mask, /^url\("data:image\/svg\+xml/);
  });
});

test('a row drawn again only on change still shows its new record, a new thumbnail and a new language', async () => {
  const view = await longList(4);
  await withScreen(view, async (page) => {
    const row = (n) => page.locator('.row').nth(n);
    const next = structuredClone(view);
    next.transfers[1].statusLabel = 'En pause';
    next.transfers[1].tags[0].text = 'TLR';
    await pushView(page, next);
    assert.match(await row(1).innerText(), /En pause/);
    assert.match(await row(1).innerText(), /TLR/);
    assert.equal(await row(0).locator('.row-title').innerText(), 'Film 0');

    await pushArtwork(page, {
      generation: view.artworkGeneration,
      logo: null,
      poster: null,
      distributorLogo: null,
      thumbnails: [{ key: view.transfers[2].posterKey, image: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' }],
    });
    assert.equal(await row(2).locator('img').count(), 1);

    assert.equal(await row(3).getByRole('button', { name: 'Archiver' }).count(), 1);
    await pushView(page, { ...next, locale: 'en' });
    assert.equal(await row(3).getByRole('button', { name: 'Archive', exact: true }).count(), 1);
  });
});

// A new artwork with one thumbnail changed draws again that row alone, in a
// list of uploads and of receptions, on their own or in a batch. A row that
// is drawn reads its title: each row's title is read through a counter that
// the comparison of records does not see (it is not enumerable).
test('a new artwork draws again only the row whose thumbnail changed', async () => {
  const image = (n, version) => `data:image/gif;base64,R0lGODlhAQABAAAAACw=#${n}-${version}`;
  const cases = [
    { name: 'uploads', view: await longList(6), list: 'transfers' },
    { name: 'receptions', view: await longListOf(LONG_LISTS[1], 6), list: 'receptions' },
    {
      name: 'receptions in a batch',
      view: await longListOf({ ...LONG_LISTS[1], change: { batchId: 'batch-1' } }, 6),
      list: 'receptions',
    },
  ];
  const redrawn = {};
  for (const { name, view, list } of cases) {
    view[list].forEach((row, n) => (row.posterKey = 'poster/' + n));
    await withScreen(view, async (page) => {
      const artwork = (versions) => ({
        generation: view.artworkGeneration,
        logo: null,
        poster: null,
        distributorLogo: null,
        thumbnails: versions.map((version, n) => ({ key: 'poster/' + n, image: image(n, version) })),
      });
      await page.evaluate(
        ({ view, list }) => {
          window.__drawn = new Set();
          for (const row of view[list]) {
            const title = row.title;
            Object.defineProperty(row, 'title', {
              enumerable: false,
              get: () => (window.__drawn.add(row.id), title),
            });
          }
          window.__mock.emit('view', view);
        },
        { view, list },
      );
      await pushArtwork(page, artwork([1, 1, 1, 1, 1, 1]));
      assert.equal(await page.locator('.row img').count(), 6, name);
      await page.evaluate(() => window.__drawn.clear());
      await pushArtwork(page, artwork([1, 1, 1, 2, 1, 1]));
      redrawn[name] = await page.evaluate(() => [...window.__drawn]);
      assert.equal(await page.locator('.row').nth(3).locator('img').getAttribute('src'), image(3, 2), name);
    });
  }
  assert.deepEqual(redrawn, Object.fromEntries(cases.map(({ name, list }) => [name, [list === 'transfers' ? 'row-3' : 'item-3']])));
});
