// What the screens draw from the view in the cases where the page itself
// decides something: archive search and filters, reception groups, the
// download panel's phases and remaining time, and what the frame shows.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fixtureView, openShown, pushView, setUp } from './harness.mjs';

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

async function withScreen(view, body) {
  const { page, errors, close } = await openShown(env, view);
  try {
    await body(page);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
}

const texts = (locator) => locator.allInnerTexts();

test('archives: accents and case are ignored by the search, the filters narrow it', async () => {
  await withScreen('archives', async (page) => {
    const titles = () => texts(page.locator('.archive-title'));
    const search = page.getByLabel('Rechercher');
    for (const [typed, expected] of [
      ['ete', ['ÉTÉ INDIEN', 'Un été à Port-Louis']],
      ['  ÉTÉ ', ['ÉTÉ INDIEN', 'Un été à Port-Louis']],
      ['grand ecran', ['Les Oiseaux de passage']],
      ['aurore', ['ÉTÉ INDIEN']],
      ['', ['Les Oiseaux de passage', 'ÉTÉ INDIEN', 'Un été à Port-Louis']],
    ]) {
      await search.fill(typed);
      assert.deepEqual(await titles(), expected, typed);
    }
    await page.getByLabel('Sens').selectOption('downloads');
    assert.deepEqual(await titles(), ['Un été à Port-Louis']);
    await page.getByLabel('Sens').selectOption('all');
    await page.getByLabel('Organisation', { exact: true }).selectOption('org-aurore');
    assert.deepEqual(await titles(), ['ÉTÉ INDIEN']);
    await search.fill('oiseaux');
    assert.deepEqual(await titles(), []);
    await page.getByText('Aucun élément archivé ne correspond à votre recherche.').waitFor();
  });
  // The organisation selector is there only for more than one organisation.
  const view = await fixtureView('archives');
  view.archives = view.archives.map((item) => ({ ...item, organizationId: 'org-heron', organization: 'Les Films du Héron' }));
  await withScreen(view, async (page) => {
    assert.equal(await page.getByLabel('Organisation', { exact: true }).count(), 0);
  });
});

test('receptions: only neighbours of one batch are grouped, captions come from the first', async () => {
  const view = await fixtureView('receptions');
  const [a, b, c] = view.receptions;
  view.receptions = [
    { ...a, batchId: 'A' },
    { ...b, batchId: 'B' },
    { ...c, batchId: 'A' },
  ];
  await withScreen(view, async (page) => {
    assert.equal(await page.locator('.batch').count(), 0);
    assert.equal(await page.locator('.screen > .rows > .row').count(), 3);

    // A batch of two without film or distributor is named by its count.
    const batch = structuredClone(view);
    batch.receptions = [
      { ...b, batchId: 'B', film: null, distributor: null },
      { ...c, batchId: 'B', film: null, distributor: null },
    ];
    await pushView(page, batch);
    assert.equal(await page.locator('.batch .fold-content > :first-child').innerText(), '2 DCP');
    assert.equal(await page.locator('.batch .muted').innerText(), 'Expéditeur : Les Films du Héron');
  });
});

test('a reception whose only composition has the shown title lists no composition', async () => {
  const view = await fixtureView('receptions');
  view.receptions = [
    { ...view.receptions[1], film: null, title: 'SEUL', cpls: [{ title: 'SEUL', duration: null }] },
    { ...view.receptions[1], id: 'other', film: null, title: 'AUTRE', cpls: [{ title: 'SEUL', duration: '1 h' }] },
  ];
  await withScreen(view, async (page) => {
    assert.equal(await page.locator('.row').nth(0).locator('.cpl').count(), 0);
    assert.equal(await page.locator('.row').nth(1).locator('.cpl').count(), 1);
  });
});

test('without tabs the uploads body shows whatever tab the view names', async () => {
  const view = await fixtureView('listEmpty');
  view.tab = 'downloads';
  view.receptions = (await fixtureView('receptions')).receptions;
  await withScreen(view, async (page) => {
    await page.getByText('Aucun transfert pour le moment.').waitFor();
    assert.equal(await page.locator('[role=tablist]').count(), 0);
  });
});

test('a folded authorisation keeps its title, quota, badge and summary only', async () => {
  await withScreen('listAuthorizationsCollapsed', async (page) => {
    const section = page.locator('.group').first();
    const text = await section.innerText();
    for (const shown of ['Cinéma Le Phare — saison 2026', '7 DCP restants sur 10', '3 envois']) assert.ok(text.includes(shown), shown);
    for (const hidden of ['Valable', 'Longs métrages', 'Consignes', 'La Marée haute']) assert.ok(!text.includes(hidden), hidden);
  });
});

test('download: remaining time in words', async () => {
  const view = await fixtureView('downloadWaiting');
  await withScreen(view, async (page) => {
    for (const [seconds, words] of [
      [0, '1 s'],
      [1, '1 s'],
      [59, '59 s'],
      [89, '1 min'],
      [90, '2 min'],
      [3569, '59 min'],
      [3570, '1 h 0 min'],
      [7322, '2 h 2 min'],
    ]) {
      await pushView(page, { ...view, card: { ...view.card, etaSeconds: seconds } });
      assert.equal(await page.locator('.progress-right').innerText(), words, String(seconds));
    }
  });
});

test('download: each phase shows its bar, action and list', async () => {
  const bar = (page) => page.getByRole('progressbar', { name: 'Progression globale' });
  const state = async (page) => ({
    bar: (await bar(page).count()) ? await bar(page).getAttribute('class') : null,
    value: (await bar(page).count()) ? await bar(page).getAttribute('aria-valuenow') : null,
    action: await page.locator('.download .actions button').allInnerTexts(),
    files: await page.locator('.download .files').count(),
    verifying: await page.getByText('Vérification des fichiers téléchargés…').count(),
    // File bars move only while the download itself receives.
    movingFiles: await page.locator('.download .files .bar-moving').count(),
  });
  const running = await fixtureView('downloadWaiting');
  await withScreen(running, async (page) => {
    assert.deepEqual(await state(page), { bar: 'bar bar-striped bar-moving', value: '42', action: [], files: 1, verifying: 0, movingFiles: 1 });
    await pushView(page, { ...running, card: { ...running.card, phase: 'waiting' } });
    assert.deepEqual(await state(page), { bar: 'bar', value: '42', action: [], files: 1, verifying: 0, movingFiles: 0 });
    const paused = await fixtureView('downloadPaused');
    await pushView(page, paused);
    assert.deepEqual(await state(page), { bar: 'bar', value: '42', action: ['Reprendre'], files: 1, verifying: 0, movingFiles: 0 });
    await pushView(page, { ...paused, card: { ...paused.card, phase: 'interrupted' } });
    assert.deepEqual(await state(page), { bar: 'bar', value: '42', action: ['Reprendre'], files: 1, verifying: 0, movingFiles: 0 });
    await pushView(page, { ...paused, card: { ...paused.card, phase: 'revoked', canStart: false } });
    assert.deepEqual(await state(page), { bar: 'bar', value: '42', action: [], files: 1, verifying: 0, movingFiles: 0 });
    await pushView(page, await fixtureView('downloadDone'));
    assert.deepEqual(await state(page), { bar: null, value: null, action: ['Ouvrir le dossier'], files: 0, verifying: 0, movingFiles: 0 });
    const verifying = await fixtureView('downloadVerifying');
    await pushView(page, verifying);
    assert.deepEqual(await state(page), { bar: 'bar bar-striped bar-moving', value: '40', action: [], files: 1, verifying: 1, movingFiles: 0 });
    await pushView(page, { ...verifying, card: { ...verifying.card, verifiedLabel: null } });
    assert.deepEqual(await state(page), { bar: 'bar bar-striped bar-moving', value: null, action: [], files: 1, verifying: 1, movingFiles: 0 });
  });
});

test('download: a file partly in reads the same, running or standing still, and the panel shows no state badge', async () => {
  const paused = await fixtureView('downloadPaused');
  const told = async (page) => ({
    badges: await page.locator('.download .badge').count(),
    file: await page.locator('.download .file', { hasText: 'MAREE-HAUTE_r1_video.mxf' }).locator('.file-state').innerText(),
  });
  await withScreen(paused, async (page) => {
    for (const [locale, words] of [
      ['fr', 'Reçu en partie'],
      ['en', 'Partly received'],
      ['es', 'Recibido en parte'],
      ['de', 'Teilweise empfangen'],
    ]) {
      for (const phase of ['downloading', 'waiting', 'paused', 'interrupted', 'revoked']) {
        for (const percent of [42, null]) {
          await pushView(page, { ...paused, locale, card: { ...paused.card, phase, percent } });
          assert.deepEqual(await told(page), { badges: 0, file: `92,1 Go · ${words}` }, `${locale} ${phase} ${percent}`);
        }
      }
    }
  });
});

test('a transfer without a percentage shows no progress block but its detail, status and notices', async () => {
  const view = await fixtureView('network');
  view.card.percent = null;
  await withScreen(view, async (page) => {
    assert.equal(await page.locator('.percent').count(), 0);
    assert.equal(await page.getByRole('progressbar', { name: 'Progression globale' }).count(), 0);
    assert.equal(await page.locator('.detail-row').count(), 1);
    assert.equal(await page.locator('.notice').count(), 1);
  });
});

test('the source check shows its switched-off state only once the view says so', async () => {
  const view = await fixtureView('folderReady');
  await withScreen(view, async (page) => {
    await page.getByRole('checkbox').click();
    assert.equal(await page.getByText('(étape désactivée)').count(), 0);
    await pushView(page, { ...view, card: { ...view.card, sourceCheck: false, warning: 'Attention' } });
    assert.equal(await page.getByText('(étape désactivée)').count(), 1);
    assert.equal(await page.getByText('Attention').count(), 1);
    assert.equal(await page.getByRole('checkbox').isChecked(), false);
  });
});

test('the members section shows only for a selected shared organisation', async () => {
  const view = await fixtureView('account');
  await withScreen(view, async (page) => {
    const members = page.getByText(/^Membres de/);
    assert.equal(await members.count(), 1);
    await pushView(page, { ...view, card: { ...view.card, selected: 'org-personal' } });
    assert.equal(await members.count(), 0);
    await pushView(page, { ...view, card: { ...view.card, selected: 'gone' } });
    assert.equal(await members.count(), 0);
  });
});

test('the frame: archives link only on lists, logo beside the name, account lines, folded footer', async () => {
  await withScreen('transfer', async (page) => {
    assert.equal(await page.locator('.archives-link').count(), 0, 'no archives link beside steps');
    assert.equal(await page.locator('.identity.identity-logo img').count(), 1);
    assert.ok(await page.locator('.footer-details').isHidden());
    assert.ok(await page.getByText('Version 1.1.1').isVisible());
  });
  await withScreen('signIn', async (page) => {
    assert.equal(await page.locator('.archives-link').count(), 0);
    assert.equal(await page.locator('.account-block').count(), 0);
  });
  await withScreen('listEmailOnly', async (page) => {
    assert.equal(await page.locator('.archives-link').count(), 1);
    assert.equal(await page.locator('.identity img').count(), 0);
    assert.match(await page.locator('.account-main').innerText(), /^programmation\.regionale/);
    assert.equal(await page.locator('.account-email').count(), 0);
  });
  // An address of the usual length is shown whole below the name; a longer
  // one is cut.
  for (const [email, whole] of [
    ['demo@orvanta.test', true],
    ['claire.vautrin@films-du-heron.example', false],
  ]) {
    const named = await fixtureView('list');
    named.account.email = email;
    await withScreen(named, async (page) => {
      const line = page.locator('.account-email');
      assert.equal(await line.innerText(), email);
      const cut = await line.evaluate((e) => e.scrollWidth > e.clientWidth);
      assert.equal(cut, !whole, email);
    });
  }
  const offered = await fixtureView('list');
  offered.footer.offer = 'Orvanta 1.2 est disponible.';
  await withScreen(offered, async (page) => {
    assert.ok(await page.getByText('Orvanta 1.2 est disponible.').isVisible(), 'the offer shows while folded');
    assert.ok(await page.locator('.footer-details').isHidden());
  });
});

test('fixed values of the style, read from the drawn page', async () => {
  const cases = [
    { what: 'secondary text', fixture: 'listEmpty', selector: '.empty-box', read: 'color', value: 'rgb(104, 119, 117)' },
    { what: 'warning text', fixture: 'listNotice', selector: '.notice-warning', read: 'color', value: 'rgb(167, 91, 68)' },
    { what: 'indent of the create link', fixture: 'listEmailOnly', selector: '.create-link', read: 'indent', value: '46px' },
  ];
  const seen = [];
  for (const { what, fixture, selector, read } of cases) {
    await withScreen(fixture, async (page) => {
      const value = await page.locator(selector).evaluate((el, read) => {
        if (read !== 'indent') return getComputedStyle(el)[read];
        const block = el.closest('.account-block').getBoundingClientRect();
        return `${el.getBoundingClientRect().left - block.left}px`;
      }, read);
      seen.push({ what, value });
    });
  }
  assert.deepEqual(seen, cases.map(({ what, value }) => ({ what, value })));
});
