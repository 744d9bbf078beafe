// The page in a small window and from the keyboard: nothing in the sidebar
// shrinks away, titles keep their room before chips and dates, a long
// update offer stays short, the focus ring can be seen on every surface,
// and dialogs keep the focus and take Escape one at a time.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fixtureView, openShown, pushView, sentCommands, settle, setUp } from './harness.mjs';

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

test('a long update offer keeps to a few lines, whole on hover', async () => {
  const view = await fixtureView('transfer');
  const offer = Array.from({ length: 10 }, (_, i) => `Nouveautés de la version 4.2, point ${i + 1} : corrections et améliorations.`).join('\n');
  view.footer = { ...view.footer, offer };
  await withScreen(view, { width: 800, height: 600 }, async (page) => {
    const footer = await page.locator('.footer').evaluate((f) => f.getBoundingClientRect().height);
    assert.ok(footer < 600 / 5, `the footer takes ${footer}px`);
    assert.equal(await page.locator('.footer-offer [title]').getAttribute('title'), offer);
  });
});

// The focus indicator of each control reached with Tab, against the
// surface it sits on: at least one of its colours stands out 3:1.
const focusContrast = () => {
  const rgb = (text) => [...text.matchAll(/rgba?\(([^)]+)\)/g)].map((m) => m[1].split(',').map(Number));
  const luminance = ([r, g, b]) => {
    const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const contrast = (a, b) => {
    const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  const el = document.activeElement;
  if (!el || el === document.body) return { what: null, best: 0 };
  let surface = el.parentElement;
  while (surface && (rgb(getComputedStyle(surface).backgroundColor)[0]?.[3] ?? 1) === 0) surface = surface.parentElement;
  const behind = rgb(getComputedStyle(surface ?? document.body).backgroundColor)[0];
  const style = getComputedStyle(el);
  const rings = [
    ...(style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 ? rgb(style.outlineColor) : []),
    ...rgb(style.boxShadow),
  ].filter((c) => (c[3] ?? 1) > 0);
  const best = Math.max(0, ...rings.map((c) => contrast(c, behind)));
  return { what: el.outerHTML.slice(0, 80), best: Math.round(best * 100) / 100 };
};

test('the focus ring of every control reached with Tab stands out 3:1 from its surface', async () => {
  for (const fixture of ['account', 'folderReady', 'listAuthorizations', 'transfer']) {
    await withScreen(fixture, null, async (page) => {
      const seen = new Set();
      for (let i = 0; i < 60; i++) {
        await page.keyboard.press('Tab');
        const { what, best } = await page.evaluate(focusContrast);
        if (what === null || seen.has(what)) continue;
        seen.add(what);
        assert.ok(best >= 3, `${fixture}: ${what} has a focus ring of ${best}:1`);
      }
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
