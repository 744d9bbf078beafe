// A long list stays cheap: rows far from the screen are not laid out, the
// moving stripes slide on the compositor (and stand still for those who ask
// for less motion), and a row that is drawn again only when its own record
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

test('rows far below the screen are skipped until scrolled to, then drawn', async () => {
  await withScreen(await longList(300), async (page) => {
    const drawn = (n) =>
      document.querySelectorAll('.row')[n].querySelector('.row-title').checkVisibility({ contentVisibilityAuto: true });
    assert.equal(await page.evaluate(drawn, 0), true);
    assert.equal(await page.evaluate(drawn, 250), false);
    await page.locator('.row').nth(250).scrollIntoViewIfNeeded();
    // Drawn from the next frame on.
    await page.waitForFunction(drawn, 250);
    assert.equal(await page.locator('.row').nth(250).locator('.row-title').innerText(), 'Film 250');
  });
});

test('moving stripes animate only a transform, and nothing moves with reduced motion', async () => {
  const animated = (page) =>
    page.evaluate(() =>
      document
        .getAnimations()
        .map((animation) => animation.effect.getKeyframes().flatMap((frame) => Object.keys(frame)))
        .map((keys) => [...new Set(keys.filter((key) => !['offset', 'easing', 'composite', 'computedOffset'].includes(key)))]),
    );
  const view = await longList(6);
  await withScreen(view, async (page) => {
    const properties = await animated(page);
    assert.ok(properties.length > 0);
    assert.deepEqual([...new Set(properties.flat())], ['transform']);
  });
  await withScreen(view, async (page) => assert.deepEqual(await animated(page), []), { reducedMotion: 'reduce' });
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
