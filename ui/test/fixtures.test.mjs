// Every demo fixture renders on its own, distinct from the others, without
// errors and without serious accessibility faults; so do the views that
// only the tests show.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { loadFixtures, openPage, openShown, REPO_DIR, setUp } from './harness.mjs';
import { ownViews } from './views.mjs';

// Each fixture and a selector for what only it shows.
const MARKERS = {
  list: 'css=body:has(nav .summary):has(.screen > .rows > .row:nth-child(8)):not(:has(.authorization))',
  listEmpty: 'text=Aucun transfert pour le moment.',
  listAuthorizations:
    'css=body:has(.authorization):has(.screen > .rows > .row):not(:has(.overlay)):not(:has(.authorization .fold-toggle[aria-expanded="false"]))',
  listAuthorizationsOnly: 'text=1 autorisation',
  listAuthorizationsCollapsed: 'css=.authorization .fold-toggle[aria-expanded="false"]',
  listAuthorizationsConfirmAbandon: 'role=alertdialog[name="Abandonner cet envoi ?"]',
  listNotice: 'text=déjà ouvert dans une autre fenêtre',
  listNoAccess: 'text=plus accès à cette livraison',
  listFiltered: 'css=select.filter:has(option[value="org-heron"]:checked)',
  listOrganizations: 'css=body:not(:has(.tabs)) select.filter:has(option[value=""]:checked)',
  listEmailOnly: 'text=programmation.regionale',
  listManyOrganizations: 'text=Marie-Christine de La Tour-Beaumanoir',
  shareableUpload: 'text=Partager ce DCP',
  archives: 'text=ÉTÉ INDIEN',
  archivesEmpty: 'text=Aucun élément archivé.',
  dcps: 'css=body:has(.dcp):not(:has(.overlay)):not(:has(.share .badge-warning))',
  dcpShare: 'text=Adresses non valides : projection@',
  dcpShareLimited: 'text=limite quotidienne',
  dcpShareDone: 'text=ancien.contact@cinema-ferme.example',
  dcpRetry: 'text=Réessayer la révocation',
  dcpDelete: 'text=Supprimer le DCP La Marée haute ?',
  receptions: 'text=6 réceptions',
  receptionsBatch: 'text=MAREE-HAUTE_TLR_F_FR-XX',
  receptionsBatchCollapsed: 'css=.batch .fold-toggle[aria-expanded="false"]',
  downloadChoose: 'css=body:has(.download):not(:has(.download .path))',
  downloadReady:
    'css=body:has(.download .path):has(.download .actions .button-primary:not([disabled])):not(:has(.notice, .overlay, .files, .done-title))',
  downloadNoSpace: 'text=Il manque 38,4 Go',
  downloadExisting: 'css=.overlay .dialog-buttons > :nth-child(3):not([disabled])',
  downloadExistingForeign: 'css=.overlay:has(.break-anywhere) .dialog-buttons:not(:has(> :nth-child(3)))',
  downloadExistingBusy: 'css=.overlay .dialog-buttons > :nth-child(3)[disabled]',
  downloadWaiting: 'css=.download .head-row .button-secondary:text-is("Mettre en pause")',
  downloadPaused: 'css=body:has(.download .files):has(.download .actions .button-primary)',
  downloadVerifying: 'text=72,9 Go vérifiés',
  downloadDone: 'text=Téléchargement terminé',
  newUpload: 'css=.box:has(textarea):not(:has(.path))',
  newUploadReady: 'css=input[placeholder="La Marée haute"]',
  newUploadRefused: 'text=Un autre envoi est en cours pour cette autorisation',
  folderUpload: 'text=Sous-titres incrustés',
  folderEmpty: 'css=body:has(.source-check):not(:has(.path)):not(:has(textarea))',
  folderUnchecked: 'css=body:not(:has(textarea)):has(.source-check-off)',
  folderReady: 'text=LA-MAREE-HAUTE_FTR_F_FR-XX_51_2K_VF',
  folderCloud: 'text=OneCloud',
  long: 'text=Cinémathèque intercommunale',
  noImages: 'css=.film-poster .placeholder',
  filmCpls: 'text=MAREE-HAUTE_FTR_F_EN-XX_51_2K · 1 h 48 min',
  transfer: 'css=body:has(.files):has(.detail):has(.head-actions .button-secondary):not(:has(.notice)):not(:has(.file:nth-child(8)))',
  ignored: 'text=notes.txt',
  scanning: 'text=Lecture des listes du DCP.',
  sourceHashing: 'text=2 fichiers sur 7 vérifiés',
  sourceCloud: 'text=arrivent du stockage en ligne',
  network: 'text=Nouvel essai dans 20 s',
  paused: 'css=.head-actions .button-primary:text-is("Reprendre")',
  interrupted: 'text=Réessayer le transfert',
  arrival: 'css=[role=progressbar]:not([aria-valuenow])',
  arrivalMeasured: 'text=72,9 Go relus',
  received: 'text=Reçu et vérifié',
  refusedArrival: 'text=ne correspond pas à son empreinte',
  refusedArrivalAgain: 'text=n’a pas la taille indiquée',
  refusedSource: 'text=/Fichier manquant/',
  refusedTooLarge: 'text=DCP trop volumineux',
  signIn: 'css=.sign-in:has(input[inputmode=email]:not([disabled])):not(:has(.notice))',
  signInPrefilled: 'text=Votre session a expiré',
  signInCode: 'css=.sign-in:has(.code-field):not(:has(.notice))',
  signInWrongCode: 'text=Code incorrect',
  signInBusy: 'css=.sign-in input[inputmode=email][disabled]',
  account: 'css=.account:has(form input[inputmode=email]):not(:has(.notice))',
  accountCreate: 'css=.account:not(:has(.organization:nth-child(2)))',
  accountMember: 'text=Seuls les administrateurs',
  accountLastAdmin: 'text=dernier administrateur',
};

const SCREENSHOTS = [
  'list',
  'listAuthorizations',
  'listAuthorizationsConfirmAbandon',
  'dcps',
  'dcpShare',
  'receptionsBatch',
  'archives',
  'downloadWaiting',
  'downloadExisting',
  'newUploadReady',
  'transfer',
  'arrival',
  'refusedSource',
  'signInCode',
  'account',
];
const SCREENSHOT_DIR = process.env.ORVANTA_PAGE_SCREENSHOTS ?? join(REPO_DIR, 'build/test/page-screenshots');

let env;
before(async () => {
  env = await setUp();
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
});
after(() => env.close());

const names = Object.keys(MARKERS);

// The markers that a page shows.
async function shownMarkers(page) {
  const shown = [];
  await Promise.all(
    names.map(async (name) => {
      if ((await page.locator(MARKERS[name] + ' >> visible=true').count()) > 0) shown.push(name);
    }),
  );
  return shown.sort();
}

// The markers that a page shows, when it should show only `expected`'s: the
// others are asked in one query, and one by one only when that one finds
// something, to name them.
async function shownMarkersExpecting(page, expected) {
  const others = names
    .filter((name) => name !== expected)
    .map((name) => page.locator(MARKERS[name]))
    .reduce((union, marker) => union.or(marker));
  const [own, foreign] = await Promise.all([
    page.locator(MARKERS[expected] + ' >> visible=true').count(),
    others.filter({ visible: true }).count(),
  ]);
  return own > 0 && foreign === 0 ? [expected] : shownMarkers(page);
}

async function seriousViolations(page) {
  await page.addScriptTag({ url: '/__test/axe.js' });
  await page.addScriptTag({ url: '/__test/serious-findings.js' });
  return page.evaluate(() => window.seriousFindings());
}

test('every fixture has its marker', async () => {
  const { FIXTURE_NAMES } = await loadFixtures();
  assert.deepEqual([...names].sort(), [...FIXTURE_NAMES].sort());
});

// Each fixture has a page of its own, so where there are cores for them
// several are checked at once (one at a time on two cores, where the other
// test files already keep both busy).
const fixturesAtOnce = Math.max(1, Math.floor(availableParallelism() / 2));

describe('each fixture', { concurrency: fixturesAtOnce }, () => {
  for (const name of names) {
    test(`fixture ${name} shows what only it shows, with no error or serious accessibility fault`, async () => {
      const { page, errors, close } = await openPage(env, { fixture: name });
      try {
        await page.locator('#root > *').first().waitFor();
        assert.deepEqual(await shownMarkersExpecting(page, name), [name]);
        assert.equal(await page.locator('h1').count(), 1, 'one level-one heading');
        if (SCREENSHOTS.includes(name)) {
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: join(SCREENSHOT_DIR, name + '.png') });
        }
        assert.deepEqual(await seriousViolations(page), []);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }
});

test('the tests’ own views show what they are for, with no error or serious accessibility fault', async () => {
  const showing = {
    transferManyFiles: 'css=.files .file:nth-child(24)',
    listUpdateOffer: 'text=Redémarrez Orvanta pour l’installer.',
  };
  const views = await ownViews();
  assert.deepEqual(Object.keys(views).sort(), Object.keys(showing).sort());
  for (const [name, shown] of Object.entries(views)) {
    const { page, errors, close } = await openShown(env, shown);
    try {
      assert.ok(await page.locator(showing[name]).isVisible(), name);
      assert.equal(await page.locator('h1').count(), 1, `${name}: one level-one heading`);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(SCREENSHOT_DIR, name + '.png') });
      assert.deepEqual(await seriousViolations(page), [], name);
      assert.deepEqual(errors, [], name);
    } finally {
      await close();
    }
  }
});

test('the accessibility check lets pass only the fixed text colours on the fixed surfaces', async () => {
  const { page, close } = await openPage(env, { fixture: 'listEmpty' });
  try {
    await page.locator('#root > *').first().waitFor();
    await page.evaluate(() => {
      const cases = [
        ['muted-on-cream', 'color: #687775; background: #f5f3ee'],
        ['warning-on-warning', 'color: #a75b44; background: #fbf0e9'],
        ['muted-on-path', 'color: #687775; background: #eaf3ef'],
        ['near-muted', 'color: #6a7977; background: #f5f3ee'],
        ['muted-on-grey', 'color: #687775; background: #e6e6e6'],
        ['muted-faded', 'color: #687775; background: #f5f3ee; opacity: 0.9'],
        ['near-warning', 'color: #a95d46; background: #fbf0e9'],
      ];
      const main = document.querySelector('main') ?? document.body;
      for (const [id, style] of cases) {
        const line = document.createElement('p');
        line.id = id;
        line.setAttribute('style', style + '; font-size: 11px');
        line.textContent = 'Texte secondaire';
        main.append(line);
      }
    });
    assert.deepEqual(await seriousViolations(page), ['color-contrast: #near-muted, #muted-on-grey, #muted-faded, #near-warning']);
  } finally {
    await close();
  }
});

test('no fixture name, or an unknown one, shows the sign-in form', async () => {
  for (const query of ['', '?fixture=nothingLikeThis', '?fixture=', '?fixture=toString']) {
    const { page, errors, close } = await openPage(env, { query });
    try {
      await page.locator('#root > *').first().waitFor();
      assert.deepEqual(await shownMarkersExpecting(page, 'signIn'), ['signIn'], query);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

test('in fixture mode a control changes nothing on screen', async () => {
  const { page, close } = await openPage(env, { fixture: 'listAuthorizationsConfirmAbandon' });
  try {
    const dialog = page.getByRole('alertdialog');
    await dialog.getByRole('button', { name: 'Abandonner', exact: true }).click();
    await page.keyboard.press('Escape');
    await dialog.getByRole('button', { name: 'Annuler' }).click();
    assert.equal(await dialog.count(), 1);
  } finally {
    await close();
  }
});
