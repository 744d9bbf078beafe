// The page inside the shell: how it subscribes, which of replies and events
// wins, artwork matching, the document language, and typed text kept by
// component identity.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fixtureView, openPage, openShown, pushArtwork, pushView, settle, setUp } from './harness.mjs';

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

const IMAGE = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
const artwork = (generation, thumbnails = []) => ({
  generation,
  logo: IMAGE,
  poster: IMAGE,
  distributorLogo: null,
  thumbnails,
});
const invoked = (page) => page.evaluate(() => window.__mock.calls.map((c) => c.command));
const identityName = (page) => page.locator('.identity-name').innerText();

test('the first view and artwork are asked for, artwork first, only once both listeners are registered', async () => {
  const { page, errors, close } = await openPage(env, { bridge: true, holdListens: true });
  try {
    await page.waitForFunction(() => window.__mock.listens.length === 2);
    assert.deepEqual(await invoked(page), []);
    await page.evaluate(() => window.__mock.releaseListens());
    await page.waitForFunction(() => window.__mock.calls.length === 2);
    assert.deepEqual(await invoked(page), ['artwork', 'view']);
    // Nothing is drawn before a view.
    assert.equal(await page.locator('#root').innerHTML(), '');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('an event always wins over a reply, and a reply shows only while no event came', async () => {
  const first = await fixtureView('list');
  const event = { ...first, identity: { name: 'From the event', environment: null } };
  const reply = { ...first, identity: { name: 'From the reply', environment: null } };
  const later = { ...first, identity: { name: 'Later event', environment: null } };

  // Event, then the reply of an even later snapshot: the reply is dropped.
  let opened = await openPage(env, { bridge: true });
  try {
    const { page } = opened;
    await page.waitForFunction(() => window.__mock.calls.length === 2);
    await pushView(page, event);
    await page.evaluate((v) => window.__mock.answer('view', true, v), reply);
    await settle(page);
    assert.equal(await identityName(page), 'From the event');
  } finally {
    await opened.close();
  }

  // Reply first: shown, then replaced by the next event.
  opened = await openPage(env, { bridge: true });
  try {
    const { page, errors } = opened;
    await page.waitForFunction(() => window.__mock.calls.length === 2);
    await page.evaluate((v) => window.__mock.answer('view', true, v), reply);
    await settle(page);
    assert.equal(await identityName(page), 'From the reply');
    await pushView(page, later);
    assert.equal(await identityName(page), 'Later event');
    assert.deepEqual(errors, []);
  } finally {
    await opened.close();
  }
});

test('a rejected first view leaves the page empty until a view event', async () => {
  const { page, errors, close } = await openPage(env, { bridge: true });
  try {
    await page.waitForFunction(() => window.__mock.calls.length === 2);
    await page.evaluate(() => {
      window.__mock.answer('artwork', false);
      window.__mock.answer('view', false);
    });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    assert.equal(await page.locator('#root').innerHTML(), '');
    await pushView(page, await fixtureView('signIn'));
    await page.locator('.sign-in').waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('artwork is matched to the view by generation, thumbnails by key', async () => {
  const view = await fixtureView('list');
  view.artworkGeneration = 7;
  view.film = (await fixtureView('transfer')).film;
  view.transfers = view.transfers.slice(0, 2);
  view.transfers[0].posterKey = 'known';
  view.transfers[1].posterKey = 'unknown';
  const { page, errors, close } = await openPage(env, { bridge: true });
  try {
    await page.waitForFunction(() => window.__mock.handlers.view.length > 0);
    const logo = page.locator('.identity img');
    const poster = page.locator('.film-poster img');
    const thumbs = page.locator('.thumb img');

    // Artwork before any view draws nothing; with the view of its generation, all shows.
    await pushArtwork(page, artwork(7, [{ key: 'known', image: IMAGE }]));
    assert.equal(await page.locator('#root').innerHTML(), '');
    await pushView(page, view);
    assert.equal(await logo.count(), 1);
    assert.equal(await poster.count(), 1);
    assert.equal(await thumbs.count(), 1, 'a row whose key matches no thumbnail has the placeholder');
    assert.equal(await page.locator('.thumb .placeholder').count(), 1);

    // The next screen's artwork ahead of its view: big images go, thumbnails stay.
    await pushArtwork(page, artwork(8, [{ key: 'known', image: IMAGE }]));
    assert.equal(await logo.count(), 0);
    assert.equal(await poster.count(), 0);
    assert.equal(await page.locator('.film-poster .placeholder').count(), 1);
    assert.equal(await thumbs.count(), 1);
    await pushView(page, { ...view, artworkGeneration: 8 });
    assert.equal(await poster.count(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the document language and every page text follow the view locale without a reload', async () => {
  const view = await fixtureView('signIn');
  const { page, errors, close } = await openShown(env, view);
  try {
    const html = page.locator('html');
    const submit = page.locator('.sign-in button[type=submit]');
    assert.equal(await html.getAttribute('lang'), 'fr');
    assert.equal(await submit.innerText(), 'Recevoir un code');
    for (const [locale, caption] of [
      ['en', 'Receive a code'],
      ['de', null],
      ['es', null],
    ]) {
      await pushView(page, { ...view, locale });
      assert.equal(await html.getAttribute('lang'), locale);
      if (caption) assert.equal(await submit.innerText(), caption);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('typed text survives a new view of the same screen and starts afresh on a new identity', async () => {
  const newUpload = await fixtureView('newUpload');
  const { page, errors, close } = await openShown(env, newUpload);
  try {
    const title = page.getByLabel('Titre du DCP');
    const note = page.getByLabel('Note pour le destinataire');
    await title.fill('Titre tapé');
    await note.fill('Note tapée');
    // A new view of the same screen, with other values in its fields.
    const again = structuredClone(newUpload);
    again.card.title.value = 'Autre titre';
    await pushView(page, again);
    assert.equal(await title.inputValue(), 'Titre tapé');
    assert.equal(await note.inputValue(), 'Note tapée');
    assert.equal(await page.locator('.counter').innerText(), '10 / 1000');
    // The delivery screen is another identity: the fields take the card's values.
    await pushView(page, { ...again, screen: 'delivery' });
    assert.equal(await title.inputValue(), 'Autre titre');
    assert.equal(await note.inputValue(), '');

    // A download panel starts afresh per download id.
    const download = await fixtureView('downloadReady');
    await pushView(page, download);
    await page.locator('.download .head-actions button').focus();
    await pushView(page, structuredClone(download));
    assert.ok(await page.evaluate(() => document.activeElement.matches('.download .head-actions button')), 'focus kept');

    // The sign-in form starts afresh at a change of step.
    const signIn = await fixtureView('signInCode');
    await pushView(page, signIn);
    await page.getByLabel('Code').fill('123');
    await pushView(page, structuredClone(signIn));
    assert.equal(await page.getByLabel('Code').inputValue(), '123');
    await pushView(page, { ...signIn, card: { ...signIn.card, step: 'email' } });
    await pushView(page, signIn);
    assert.equal(await page.getByLabel('Code').inputValue(), '');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// What the sign-in field shows as views come and the person types: [what,
// the steps (the card's address of a view, or { typed } for what the person
// types), shown at the end]. The first step is the view the page opens with.
// A view that brings another address than the last one replaces what was
// typed; a view that brings the same address again leaves it.
const typing = (typed) => ({ typed });
const ADDRESS_CASES = [
  ['a link that prefills the address after it was typed replaces it', ['claire@example.com', typing('zoe@example.com'), 'link@example.com'], 'link@example.com'],
  ['a link replaces an emptied field', ['claire@example.com', typing(''), 'link@example.com'], 'link@example.com'],
  ['the remembered address that follows an empty form replaces what was typed', ['', typing('zoe@example.com'), 'claire@example.com'], 'claire@example.com'],
  ['a typed address stays through views that bring the same address', ['claire@example.com', typing('zoe@example.com'), 'claire@example.com', 'claire@example.com'], 'zoe@example.com'],
  ['an address typed after a link stays when the link comes again', ['claire@example.com', 'link@example.com', typing('zoe@example.com'), 'link@example.com'], 'zoe@example.com'],
  ['an address that comes back after another replaces what was typed', ['claire@example.com', 'link@example.com', typing('zoe@example.com'), 'claire@example.com'], 'claire@example.com'],
  ['an emptied field stays empty through views that bring the same address', ['claire@example.com', typing(''), 'claire@example.com'], ''],
  ['before anything is typed the field shows the remembered address', ['', 'claire@example.com'], 'claire@example.com'],
  ['before anything is typed a link prefills the address', ['claire@example.com', 'link@example.com'], 'link@example.com'],
];

for (const [what, [first, ...steps], shown] of ADDRESS_CASES) {
  test('sign-in field: ' + what, async () => {
    const signIn = await fixtureView('signIn');
    const withAddress = (email) => ({ ...signIn, card: { ...signIn.card, email } });
    const { page, errors, close } = await openShown(env, withAddress(first));
    try {
      const field = page.getByLabel('Adresse e-mail');
      for (const step of steps) {
        if (typeof step === 'string') await pushView(page, withAddress(step));
        else await field.fill(step.typed);
      }
      assert.equal(await field.inputValue(), shown);
      await field.press('Enter');
      await settle(page);
      const sent = await page.evaluate(() => window.__mock.calls.filter((c) => c.command === 'sign_in').map((c) => c.args));
      assert.deepEqual(sent, shown === '' ? [] : [{ email: shown }]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}

test('a new name restarts the name form', async () => {
  const { page, errors, close } = await openShown(env, 'signIn');
  try {
    const account = await fixtureView('account');
    await pushView(page, account);
    const name = page.getByLabel('Votre nom');
    await name.fill('Claire V.');
    await pushView(page, structuredClone(account));
    assert.equal(await name.inputValue(), 'Claire V.');
    await pushView(page, { ...account, card: { ...account.card, name: 'Claire Vautrin-Roy' } });
    assert.equal(await name.inputValue(), 'Claire Vautrin-Roy');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
