// What of the page does not fit the window's width, found in the page itself:
// the page or a box scrolling sideways, a table cell whose content is wider
// than the cell, an element past the window's right edge (outside boxes that
// clip or scroll it), a column header of the recovery queue or the claims
// browser outside the window, and a tab list of more than one line. Empty when
// everything fits. Plain JavaScript, so that the browser tests (Playwright's
// `evaluate`) and the window tests (WebDriver, `return (${misfits})()`) run
// the same check.
export function misfits() {
  const width = document.documentElement.clientWidth;
  const found = [];
  const name = (el) => `${el.tagName.toLowerCase()} "${(el.textContent || '').trim().slice(0, 40)}"`;
  if (document.documentElement.scrollWidth > width) found.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} > ${width}`);
  for (const el of document.querySelectorAll('main *')) {
    if (!el.getClientRects().length) continue;
    if (/auto|scroll/.test(getComputedStyle(el).overflowX) && el.scrollWidth > el.clientWidth + 1)
      found.push(`scrolls sideways: ${name(el)} ${el.scrollWidth} > ${el.clientWidth}`);
    if ((el.tagName === 'TD' || el.tagName === 'TH') && el.scrollWidth > el.clientWidth + 1)
      found.push(`wider than its cell: ${name(el)} ${el.scrollWidth} > ${el.clientWidth}`);
    if (el.getBoundingClientRect().right > width + 0.5 && !el.parentElement.closest('[class*="overflow-"], .truncate'))
      found.push(`past the right edge: ${name(el)}`);
  }
  for (const table of document.querySelectorAll('table[aria-label="Recovery queue"], table[aria-label="Claims"]'))
    for (const th of table.querySelectorAll('thead th')) {
      const r = th.getBoundingClientRect();
      if (r.left < 0 || r.right > width + 0.5) found.push(`column outside the window: ${th.textContent}`);
    }
  const lines = new Set([...document.querySelectorAll('[role="tab"]')].map((t) => Math.round(t.getBoundingClientRect().top)));
  if (lines.size > 1) found.push(`the tab list takes ${lines.size} lines`);
  return found.slice(0, 20);
}
