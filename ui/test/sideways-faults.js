// Loaded into the page by the page tests in Chromium and in the window's
// engine: what leaves the window sideways, one line each. The page or one
// of its areas scrolls sideways; a control's box is not inside the window;
// a text holding `text` reaches out of the window, or is cut without an
// ellipsis and a tooltip that shows it in full.
globalThis.sidewaysFaults = (text) => {
  const faults = [];
  const name = (el) => {
    const label = (el.getAttribute('aria-label') ?? el.textContent).trim().slice(0, 40);
    return el.tagName.toLowerCase() + (el.classList.length ? '.' + [...el.classList].join('.') : '') + ` "${label}"`;
  };
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  const outside = (el) => {
    const box = el.getBoundingClientRect();
    return box.left < -0.5 || box.right > innerWidth + 0.5 ? `${Math.round(box.left)} to ${Math.round(box.right)}` : null;
  };

  const page = document.scrollingElement;
  if (page.scrollWidth > page.clientWidth) faults.push(`the page is ${page.scrollWidth}px wide`);
  for (const el of document.querySelectorAll('body *')) {
    if (/auto|scroll/.test(getComputedStyle(el).overflowX) && el.scrollWidth > el.clientWidth + 1) {
      faults.push(`${name(el)} scrolls sideways (${el.scrollWidth}px in ${el.clientWidth}px)`);
    }
  }
  for (const el of document.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')) {
    const where = shown(el) && outside(el);
    if (where) faults.push(`control ${name(el)} at ${where}`);
  }
  const holders = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    if (walker.currentNode.data.includes(text)) holders.add(walker.currentNode.parentElement);
  }
  for (const el of holders) {
    if (!shown(el)) continue;
    const where = outside(el);
    if (where) faults.push(`text ${name(el)} at ${where}`);
    const style = getComputedStyle(el);
    const tooltip = el.closest('[title]')?.title ?? '';
    if (el.scrollWidth > el.clientWidth + 1 && !(style.textOverflow === 'ellipsis' && tooltip.includes(text))) {
      faults.push(`text ${name(el)} cut (${el.scrollWidth}px in ${el.clientWidth}px)`);
    }
  }
  return faults;
};
