// Views that only the tests show, built from the page's demo views, each
// with its images ({ view, images }, as the shell pushes them). The tests in
// the window's engine read them through testing/page_in_webkit/views.mjs.

import { loadFixtures } from './harness.mjs';

export const LOCALES = ['fr', 'en', 'es', 'de'];

// Package names as deliveries are often titled: long, with no space; one
// that a line may break at its hyphens, and two made only of words joined
// by underscores, where no line breaks unless told to.
export const LONG_NAMES = [
  'LeDernierEte_FTR-1_F_FR-XX_FR_51_2K_20241201_SMPTE_OV',
  'LeDernierEte_FTR_F_FR_XX_FR_51_2K_20241201_SMPTE_OV',
  'LaTresLongueNuitDesLuciolesEtDesOmbresDeLEte_FTR_F_FR_XX_FR_DE_51_HI_VI_ATMOS_2K_CINEFRANCE_20241201_SMPTE_3D_OV_RVSN2',
];

// The window's usual size and its smallest.
export const WINDOW_SIZES = [
  { width: 1120, height: 820 },
  { width: 800, height: 600 },
];

async function shownOf(name, change) {
  const { fixtureShown } = await loadFixtures();
  const shown = structuredClone(fixtureShown(name));
  change(shown.view);
  return shown;
}

// Screens that no demo view needs to show.
export async function ownViews() {
  return {
    // A DCP of many files: reels in several versions; their list scrolls.
    transferManyFiles: await shownOf('transfer', (view) => {
      const files = view.card.files.slice(0, 4);
      for (let index = 0; index < 20; index++) {
        const name = `MAREE-HAUTE_r${Math.floor(index / 2) + 1}_${index % 2 === 0 ? 'video' : 'audio'}.mxf`;
        const size = (video, audio) => (index % 2 === 0 ? video : audio);
        if (index < 9) files.push({ name, sizeLabel: size('9,2 Go', '412 Mo'), fraction: 1, moving: false, state: 'sent' });
        else if (index === 9) files.push({ name, sizeLabel: '408 Mo', fraction: 0.47, moving: true, state: 'sending' });
        else files.push({ name, sizeLabel: size('9,1 Go', '405 Mo'), fraction: 0, moving: false, state: 'waiting' });
      }
      Object.assign(view.card, {
        files,
        detailLabel: '13 fichiers sur 24 · 48,6 Go sur 97,5 Go',
        sizeLabel: '48,6 Go sur 97,5 Go',
        percent: 49,
        fraction: 0.49,
      });
    }),
    // A list under an update offer of several lines.
    listUpdateOffer: await shownOf('list', (view) => {
      view.transfers = view.transfers.slice(0, 2);
      view.summary = [];
      view.footer.offer = [
        'Orvanta 1.2 est disponible.',
        'Un envoi coupé par le réseau reprend là où il s’était arrêté.',
        'Les réceptions se trient par date d’arrivée.',
        'Redémarrez Orvanta pour l’installer.',
      ].join('\n');
    }),
  };
}

// Keys whose text names a delivery, a DCP, a composition, a film or the
// organisation that sends, distributes or owns one.
const NAMED = ['title', 'film', 'organization', 'sender', 'distributor', 'distributorName'];
// Where a `name` is an organisation's.
const ORGANISATIONS = ['organizations', 'suggestion'];

// `view` with every title of a delivery, a DCP, a composition or a film
// and every organisation's name that it carries replaced by `name`; the
// captions of the list and of the account, and the state titles of transfer
// and refused cards, stay.
export function withLongTitles(view, name) {
  const replace = (value, kept = [], owner = '') => {
    if (Array.isArray(value)) return value.map((item) => replace(item, [], owner));
    if (value === null || typeof value !== 'object') return value;
    const out = {};
    for (const [key, field] of Object.entries(value)) {
      const named = NAMED.includes(key) || (key === 'name' && ORGANISATIONS.includes(owner));
      if (kept.includes(key)) out[key] = field;
      else if (named && typeof field === 'string') out[key] = name;
      else if (key === 'cpls' && field.every((line) => typeof line === 'string')) out[key] = field.map(() => name);
      else out[key] = replace(field, [], key);
    }
    return out;
  };
  const stateCard = ['transfer', 'refused'].includes(view.card.kind);
  return { ...replace(view, ['texts', 'account', 'card']), card: replace(view.card, stateCard ? ['title'] : []) };
}

// Every demo view with its titles and organisations' names replaced by each
// long name:
// { name: { fixture: shown } }.
export async function longTitleViews() {
  const { FIXTURE_NAMES } = await loadFixtures();
  const views = {};
  for (const name of LONG_NAMES) {
    views[name] = {};
    for (const fixture of FIXTURE_NAMES) {
      const shown = await shownOf(fixture, () => {});
      views[name][fixture] = { view: withLongTitles(shown.view, name), images: shown.images };
    }
  }
  return views;
}

// What the long-title checks show, in order, as { size, locale, fixture,
// name }: every demo view at both sizes and in every language, with one
// long name each time. The name turns with the view, the language and the
// size, so that in the four languages of one size every view shows every
// name: the names add no pass of their own.
export async function longTitlePasses() {
  const { FIXTURE_NAMES } = await loadFixtures();
  return WINDOW_SIZES.flatMap((size, s) =>
    LOCALES.flatMap((locale, l) =>
      FIXTURE_NAMES.map((fixture, f) => ({ size, locale, fixture, name: LONG_NAMES[(f + l + s) % LONG_NAMES.length] })),
    ),
  );
}
