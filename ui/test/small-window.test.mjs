// The page in a small window and from the keyboard: nothing in the sidebar
// shrinks away, titles keep their room before chips and dates, a long
// unbroken title pushes nothing out of the window, a long update offer shows
// whole, each control shows its focus ring, and dialogs keep the focus and
// take Escape one at a time.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fixtureView, openShown, pushView, sentCommands, settle, setUp } from './harness.mjs';
import { LOCALES, WINDOW_SIZES, longTitlePasses, longTitleViews } from './views.mjs';

let env;
before(async () => {
  env = await setUp();
});
after(() => env.close());

async function withScreen(view, size, body) {
  const { page, errors, close } = await openShown(env, view);
  try {
    if (size) await page.setViewportSize(size);
    await settle(page);
    await body(page);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
}

test('in a low window the partner’s name keeps its lines; the sidebar scrolls instead', async () => {
  for (const fixture of ['transfer', 'newUpload', 'arrival', 'downloadWaiting']) {
    await withScreen(fixture, { width: 800, height: 520 }, async (page) => {
      const name = page.locator('.identity-name');
      const [height, needed] = await name.evaluate((n) => [n.getBoundingClientRect().height, n.scrollHeight]);
      assert.ok(height + 2 >= needed && height > 20, `${fixture}: the name is ${height}px high of ${needed}px`);
    });
  }
});

test('at 800 px titles keep their room before chips and dates, and what is cut shows in full on hover', async () => {
  for (const fixture of ['list', 'listAuthorizations', 'dcps', 'receptionsBatch']) {
    await withScreen(fixture, { width: 800, height: 600 }, async (page) => {
      const titles = await page
        .locator('.row-title, .authorization-title, .share-email, .batch-title')
        .evaluateAll((all) =>
          all.map((t) => ({ text: t.textContent, title: t.title, width: t.clientWidth, whole: t.scrollWidth })),
        );
      assert.ok(titles.length > 0, fixture);
      for (const t of titles) {
        assert.ok(t.width >= Math.min(t.whole, 160), `${fixture}: "${t.text}" keeps ${t.width}px of ${t.whole}px`);
        if (t.whole > t.width) assert.equal(t.title, t.text, `${fixture}: "${t.text}" is cut without a tooltip`);
      }
    });
  }
});

test('a long unbroken title wraps or is cut with a tooltip, and no control leaves the window, on every screen, in every language and at both sizes', async () => {
  const views = await longTitleViews();
  const passes = await longTitlePasses();
  await withScreen('signIn', null, async (page) => {
    await page.addScriptTag({ url: '/__test/sideways-faults.js' });
    const faults = [];
    for (const size of WINDOW_SIZES) {
      await page.setViewportSize(size);
      for (const locale of LOCALES) {
        const shown = passes
          .filter((pass) => pass.size === size && pass.locale === locale)
          .map(({ fixture, name }) => ({
            where: `${fixture} ${locale} ${size.width}px, ${name.length} characters`,
            name,
            ...views[name][fixture],
          }));
        // Shown one after the other as the shell would push them, each
        // checked once it is drawn.
        const found = await page.evaluate(
          async ({ shown, locale }) => {
            const found = [];
            for (const { where, name, view, images } of shown) {
              window.__mock.emit('artwork', { generation: view.artworkGeneration, ...images });
              window.__mock.emit('view', { ...view, locale });
              await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
              found.push(...window.sidewaysFaults(name).map((fault) => `${where}: ${fault}`));
            }
            return found;
          },
          { shown, locale },
        );
        faults.push(...found);
      }
    }
    assert.deepEqual(faults, []);
  });
});

test('a movable list keeps each item on one line: its name cut with an ellipsis, then its controls, at both sizes and in every language', async () => {
  const view = await fixtureView('account');
  const items = [...view.card.deliveries, ...view.card.authorizations];
  for (const size of [{ width: 1120, height: 820 }, { width: 800, height: 600 }]) {
    for (const locale of ['fr', 'en', 'es', 'de']) {
      await withScreen({ ...view, locale }, size, async (page) => {
        for (const item of items) {
          const where = `${size.width}px ${locale} "${item.title}"`;
          const line = await page.locator('li', { has: page.locator(`span[title="${item.title}"]`) }).evaluate((li) => {
            const title = li.querySelector('span[title]');
            const style = getComputedStyle(title);
            const box = li.getBoundingClientRect();
            return {
              title: title.textContent,
              ellipsis: style.whiteSpace === 'nowrap' && style.textOverflow === 'ellipsis' && style.overflow === 'hidden',
              parts: [title, ...li.querySelectorAll('button, select')].map((e) => {
                const r = e.getBoundingClientRect();
                return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
              }),
              box: { top: box.top, bottom: box.bottom, left: box.left, right: box.right },
            };
          });
          assert.equal(line.title, item.title, where);
          assert.ok(line.ellipsis, `${where}: the name keeps to one line with an ellipsis`);
          assert.equal(line.parts.length, item.suggestion === null ? 2 : 3, where);
          // Name, then controls, left to right on one line inside the list.
          line.parts.forEach((part, i) => {
            assert.ok(part.left >= line.box.left - 0.5 && part.right <= line.box.right + 0.5, `${where}: part ${i} inside the line`);
            if (i > 0) assert.ok(part.left >= line.parts[i - 1].right, `${where}: part ${i} after part ${i - 1}`);
            const middle = (part.top + part.bottom) / 2;
            assert.ok(middle > line.parts[0].top && middle < line.parts[0].bottom, `${where}: part ${i} beside the name`);
          });
        }
      });
    }
  }
});

test('a long update offer shows every one of its lines', async () => {
  const view = await fixtureView('transfer');
  const lines = Array.from({ length: 10 }, (_, i) => `Nouveautés de la version 4.2, point ${i + 1} : corrections.`);
  view.footer = { ...view.footer, offer: lines.join('\n') };
  await withScreen(view, { width: 800, height: 600 }, async (page) => {
    const shown = await page.locator('.footer-offer-text').evaluate((text) => {
      // The lines drawn inside the text's box, by their tops.
      const box = text.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(text);
      const tops = [...range.getClientRects()].filter((r) => r.bottom <= box.bottom + 0.5).map((r) => Math.round(r.top));
      return new Set(tops).size;
    });
    assert.equal(shown, lines.length);
    assert.equal(await page.locator('.footer-offer-text').innerText(), lines.join('\n'));
  });
});

// The focus indicator of the control that has the focus: its outline (when
// there is one) and its shadow.
const focusRing = () => {
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  const style = getComputedStyle(el);
  return {
    what: el.outerHTML.slice(0, 80),
    field: el.matches('.field, .select'),
    ring: style.outlineStyle === 'none' ? 'none' : `${style.outlineWidth} ${style.outlineStyle} ${style.outlineColor}`,
    shadow: style.boxShadow,
  };
};

test('every control reached with Tab shows a 2 px ring alone: accent on fields, mint on buttons and links', async () => {
  const mint = '2px solid rgb(145, 200, 186)';
  const accent = '2px solid rgb(22, 119, 111)';
  for (const fixture of ['account', 'folderReady', 'listAuthorizations', 'listEmailOnly', 'transfer']) {
    await withScreen(fixture, null, async (page) => {
      const seen = new Set();
      for (let i = 0; i < 60; i++) {
        await page.keyboard.press('Tab');
        const focused = await page.evaluate(focusRing);
        if (focused === null || seen.has(focused.what)) continue;
        seen.add(focused.what);
        const { what, field, ring, shadow } = focused;
        assert.deepEqual({ ring, shadow }, { ring: field ? accent : mint, shadow: 'none' }, `${fixture}: ${what}`);
      }
      assert.ok(seen.size > 3, `${fixture}: ${seen.size} controls reached`);
    });
  }
});

test('the share dialog keeps the focus when its answer replaces the pressed button', async () => {
  const asked = await fixtureView('dcpShare');
  const answered = await fixtureView('dcpShareDone');
  await withScreen(asked, null, async (page) => {
    await page.locator('.dialog-buttons button').last().focus();
    await pushView(page, answered);
    assert.ok(await page.getByRole('dialog').evaluate((d) => d.contains(document.activeElement) && d !== document.activeElement));
  });
});

test('one Escape cancels only the dialog on top', async () => {
  const view = await fixtureView('dcpShare');
  view.confirmDeleteDcp = (await fixtureView('dcpDelete')).confirmDeleteDcp;
  await withScreen(view, null, async (page) => {
    await page.keyboard.press('Escape');
    await settle(page);
    assert.deepEqual(await sentCommands(page), [['close_share', {}]]);
  });
});
