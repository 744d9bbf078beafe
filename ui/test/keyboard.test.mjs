// Each kind of screen used from the keyboard alone: every dialog, check box,
// fold-out, tab and row is reached with Tab and worked with Enter, Space,
// the arrows or Escape; progress bars are announced with their value and
// label, a list row's bar among them.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { clearCommands, fixtureView, openShown, sentCommands, settle, setUp } from './harness.mjs';

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

const focused = (page, selector) => page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector);

// Presses Tab until the focus is on `selector`; fails after `most` presses.
async function tabTo(page, selector, { most = 80, back = false } = {}) {
  for (let i = 0; i < most; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    if (await focused(page, selector)) return;
  }
  assert.fail(`Tab never reached ${selector}`);
}

async function withScreen(view, body) {
  const { page, errors, close } = await openShown(env, view);
  try {
    await body(page);
    await settle(page);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
}

test('sign-in: the address is typed and sent from the keyboard', () =>
  withScreen('signIn', async (page) => {
    await tabTo(page, 'input[inputmode=email]');
    await page.keyboard.type('claire@example.com');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [['sign_in', { email: 'claire@example.com' }]]);
  }));

test('list: tabs move with the arrows, sections fold and rows open from the keyboard', () =>
  withScreen('dcps', async (page) => {
    await tabTo(page, '[role=tab][aria-selected=true]');
    await page.keyboard.press('ArrowLeft');
    assert.ok(await focused(page, '[role=tab]:nth-child(2)'));
    await page.keyboard.press('Enter');
    await page.keyboard.press('End');
    await page.keyboard.press(' ');
    await settle(page);
    // The last tab is the drawn one, but the page asked for another since.
    assert.deepEqual(await sentCommands(page), [['set_tab', { tab: 'downloads' }], ['set_tab', { tab: 'dcps' }]]);
  }).then(() =>
    withScreen('listAuthorizations', async (page) => {
      await tabTo(page, '.fold-toggle[aria-expanded=true]');
      await page.keyboard.press('Enter');
      await tabTo(page, '.nested .row-main');
      await page.keyboard.press('Enter');
      await settle(page);
      const uid = 'aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa';
      assert.deepEqual(await sentCommands(page), [
        ['set_collapsed', { id: 'auth-phare', collapsed: true }],
        ['open_delivery', { id: uid }],
      ]);
    }),
  ));

test('folder: the check box is reached and toggled with Space', () =>
  withScreen('folderReady', async (page) => {
    await tabTo(page, 'input[type=checkbox]');
    await page.keyboard.press(' ');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [['set_source_check', { enabled: false }]]);
    assert.ok(await page.getByRole('checkbox').isChecked());
  }));

test('transfer: the folded file list and the footer open from the keyboard', () =>
  withScreen('received', async (page) => {
    const files = page.getByRole('button', { name: 'Détail des fichiers' });
    await tabTo(page, '.fold-out');
    assert.equal(await files.getAttribute('aria-expanded'), 'false');
    await page.keyboard.press('Enter');
    assert.equal(await files.getAttribute('aria-expanded'), 'true');
    assert.equal(await page.locator('.files .file').count(), 7);
    // The fold-out stays open across views.
    await page.evaluate((v) => window.__mock.emit('view', v), await fixtureView('received'));
    await settle(page);
    assert.equal(await files.getAttribute('aria-expanded'), 'true');

    await tabTo(page, '.footer-toggle');
    await page.keyboard.press(' ');
    await tabTo(page, '.footer .button-compact');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [['check_updates', {}]]);
  }));

test('dialogs: the focus stays inside, Tab cycles, Enter chooses, Escape asks to cancel', () =>
  withScreen('downloadExisting', async (page) => {
    const dialog = page.getByRole('alertdialog');
    const inside = () => dialog.evaluate((d) => d.contains(document.activeElement));
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      assert.ok(await inside(), 'Tab ' + i);
    }
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Shift+Tab');
      assert.ok(await inside(), 'Shift+Tab ' + i);
    }
    // A click on the overlay does not let the keyboard out.
    await page.mouse.click(5, 5);
    await page.keyboard.press('Tab');
    assert.ok(await inside(), 'after a click outside');
    await tabTo(page, '.dialog-buttons button:nth-child(2)', { most: 4 });
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [['write_beside', {}], ['cancel_download_choice', {}]]);
  }).then(() =>
    withScreen('dcpShare', async (page) => {
      assert.ok(await focused(page, 'textarea'), 'the share form starts in its first field');
      await page.keyboard.type('a@x.example');
      await tabTo(page, 'input[type=date]', { most: 3 });
      await tabTo(page, '.dialog-buttons button:last-child', { most: 8 });
      await page.keyboard.press('Enter');
      await settle(page);
      const sent = await sentCommands(page);
      assert.deepEqual(sent.at(-1), ['share_dcp', { text: 'a@x.example', expiresAt: null, instructions: '' }]);
    }),
  ));

test('account: arrows only browse a selector, which asks once for the value settled on', async () => {
  const view = await fixtureView('account');
  await withScreen(view, async (page) => {
    // The language: browsed with two arrows, kept with Enter.
    await tabTo(page, 'select.language');
    const locales = await page.locator('select.language option').evaluateAll((all) => all.map((o) => o.value));
    const settled = locales[locales.indexOf('fr') + 2];
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await settle(page);
    assert.deepEqual(await sentCommands(page), []);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [['account_set_language', { locale: settled }]]);
    // The selector keeps the view’s language.
    assert.equal(await page.locator('select.language').inputValue(), 'fr');

    // A member's role: browsing and Escape change nothing.
    await clearCommands(page);
    await tabTo(page, 'select[aria-label^="Rôle de marc"]');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Escape');
    await tabTo(page, '[aria-label="Organisation de Cinéma Le Phare — saison 2026"]');
    assert.deepEqual(await sentCommands(page), []);

    // A move: two arrows then leaving the selector moves once. The view
    // stays as it was (the move was refused): the same choice, browsed to
    // and kept with Enter, moves again, and only once it is kept.
    const move = '[aria-label="Organisation de Cinéma Le Phare — saison 2026"]';
    const places = await page.locator(move + ' option').evaluateAll((all) => all.map((o) => o.value));
    const from = await page.locator(move).inputValue();
    const to = places[places.indexOf(from) + 2];
    const moved = ['account_move_authorization', { id: 'auth-phare', organization: to }];
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Tab');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [moved]);
    await page.evaluate((v) => window.__mock.emit('view', v), view);
    await tabTo(page, move, { back: true });
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [moved]);
    await page.keyboard.press('Enter');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [moved, moved]);
    assert.equal(await page.locator(move).inputValue(), from);

    // The sidebar’s create link leads here again: the field takes the focus.
    await page.evaluate((v) => window.__mock.emit('view', v), { ...view, card: { ...view.card, focusCreate: 3 } });
    await settle(page);
    assert.ok(await focused(page, '[aria-label="Nom de la nouvelle organisation"]'));
  });
});

test('progress bars are announced with their floored value, and without one when indeterminate', async () => {
  const transfer = await fixtureView('transfer');
  transfer.card.fraction = 0.649;
  transfer.card.percent = 64;
  await withScreen(transfer, async (page) => {
    const bar = page.getByRole('progressbar', { name: 'Progression globale' });
    assert.equal(await bar.getAttribute('aria-valuenow'), '64');
    assert.equal(await bar.locator('.bar-fill').evaluate((f) => f.style.width), '64.9%');
  });
  await withScreen('arrival', async (page) => {
    const bar = page.getByRole('progressbar', { name: "Progression de la vérification à l’arrivée" });
    assert.equal(await bar.getAttribute('aria-valuenow'), null);
    assert.equal(await bar.locator('.bar-fill').evaluate((f) => f.style.width), '100%');
    assert.match(await bar.getAttribute('class'), /bar-striped/);
    assert.match(await bar.getAttribute('class'), /bar-moving/);
  });
});

// The progress bars screen readers are given, as [label, value].
async function barsForReaders(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  return nodes
    .filter((n) => n.role?.value === 'progressbar' && !n.ignored)
    .map((n) => [n.name?.value ?? '', n.value?.value ?? null]);
}

test('a row with a bar gives screen readers that bar, labelled with its status, at its floored value out of 100', async () => {
  const list = await fixtureView('list');
  list.transfers = list.transfers.slice(0, 3);
  for (const [i, statusLabel, fraction, percent] of [
    [0, 'En cours · 29 %', 0.29, 29],
    [1, 'En attente du réseau', 0.649, 65],
    [2, 'Vérification à l’arrivée', 0.999, 100],
  ]) {
    Object.assign(list.transfers[i], { statusLabel, fraction, percent });
  }
  const receptions = await fixtureView('receptions');
  for (const [view, bars] of [
    [list, [['En cours · 29 %', 29], ['En attente du réseau', 64], ['Vérification à l’arrivée', 99]]],
    [receptions, receptions.receptions.filter((r) => r.percent !== null).map((r) => [r.statusLabel, r.percent])],
  ]) {
    assert.ok(bars.length > 0);
    await withScreen(view, async (page) => {
      assert.deepEqual(await barsForReaders(page), bars);
    });
  }
});
