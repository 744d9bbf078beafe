// Prints the page tests' own views (ui/test/views.mjs) as one JSON text, for
// the tests in the window's engine:
//   { "fixtures": [the demo views' names], "views": { name: shown },
//     "demoViews": { name: shown } (those the tests push through the shell),
//     "longTitles": { long name: { fixture: shown } },
//     "longTitlePasses": [{ size, locale, fixture, name }] }
// where a shown is { "view": ..., "images": ... }.

import { loadFixtures } from '../../ui/test/harness.mjs';
import { longTitlePasses, longTitleViews, ownViews } from '../../ui/test/views.mjs';

const { FIXTURE_NAMES, fixtureShown } = await loadFixtures();
const printed = {
  fixtures: FIXTURE_NAMES,
  views: await ownViews(),
  demoViews: { dcps: fixtureShown('dcps') },
  longTitles: await longTitleViews(),
  longTitlePasses: await longTitlePasses(),
};
process.stdout.write(JSON.stringify(printed));
