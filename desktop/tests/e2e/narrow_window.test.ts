// The workbench in a window of the desktop application's smallest size, 960 by
// 620, in Debian's Chromium with the page's scroll bars taking their room as in
// the desktop window, in both colour schemes: every column of the recovery
// queue lies inside the window, and the queue, the claims browser and the
// payment cards fit its width without sideways scrolling (fit_check.mjs), over
// the sample data and over long names with five-digit amounts; the tab list
// keeps to one line; axe-core finds no serious violation in the narrow layout.
// The console stays free of errors throughout.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { seriousViolations } from './axe';
import { pageProblems } from './browser';
// @ts-expect-error plain JavaScript module without types
import { misfits } from './fit_check.mjs';
import { drop, serveBuiltPage } from './page_helpers';
import { manyClaimsRemit } from './remit_text';

const served = serveBuiltPage({ scrollbars: true });

const queueColumns = ['#', 'Type', 'Payer', 'PCN / Patient', 'Procedure · DOS', 'Billed', 'Paid', 'Recoverable', 'Deadline', 'Codes', 'Status'];

async function open(query: string, colorScheme: 'light' | 'dark') {
  const context = await served.browser.newContext({ viewport: { width: 960, height: 620 }, colorScheme });
  const page = await context.newPage();
  const problems = pageProblems(page);
  await page.goto(served.base + query);
  return { page, problems };
}

const tab = (page: Page, name: RegExp) => page.getByRole('tablist', { name: 'Workbench views' }).getByRole('tab', { name });

/** Opens a tab and waits for the rows of its table (or its cards) to be drawn. */
async function show(page: Page, name: RegExp, drawn: string) {
  await tab(page, name).click();
  await page.locator(drawn).first().waitFor();
}

const fits = (page: Page) => page.evaluate(misfits) as Promise<string[]>;

/** The queue's column headers that lie wholly inside the window's width. */
async function queueColumnsInside(page: Page): Promise<string[]> {
  return page.getByRole('table', { name: 'Recovery queue' }).evaluate((table) => {
    const width = document.documentElement.clientWidth;
    return [...table.querySelectorAll('thead th')]
      .filter((th) => th.getBoundingClientRect().left >= 0 && th.getBoundingClientRect().right <= width)
      .map((th) => th.textContent ?? '');
  });
}

/** Denied claims of five-digit amounts, a long payer name and long patient names. */
const longRemit = manyClaimsRemit(30, { denied: true })
  .replace('N1*PR*ACME HEALTH PLAN', 'N1*PR*UNITED HEALTHCARE COMMUNITY PLAN OF NEW YORK')
  .replaceAll('*100*', '*12345.67*')
  .replaceAll('CAS*CO*50*100', 'CAS*CO*50*12345.67')
  .replaceAll('*JANE*', '*MARGARETHA-ELISABETH*');

for (const scheme of ['light', 'dark'] as const) {
  describe(`a 960 by 620 window in the ${scheme} scheme`, () => {
    it('shows every queue column inside the window, and the queue, the claims and the payments fit its width', async () => {
      const { page, problems } = await open('?demo=1', scheme);
      await show(page, /^Recovery queue/, 'tbody tr[aria-rowindex] button[aria-label="Item 1"]');
      expect(await queueColumnsInside(page)).toEqual(queueColumns);
      expect(await fits(page), 'the queue').toEqual([]);
      expect(await seriousViolations(page), 'the queue').toEqual([]);
      // An expanded item's detail fits as well.
      await page.getByRole('button', { name: 'Item 1', exact: true }).click();
      await page.getByRole('button', { name: 'Appeal .pdf' }).waitFor();
      expect(await fits(page), 'the expanded item').toEqual([]);

      await show(page, /^Claims$/, 'table[aria-label="Claims"] tbody tr[aria-rowindex] button');
      expect(await fits(page), 'the claims').toEqual([]);
      expect(await seriousViolations(page), 'the claims').toEqual([]);
      await show(page, /^Payments & bank$/, 'text=PLB Suspense / Balancing Journal Entry');
      expect(await fits(page), 'the payments').toEqual([]);
      expect(problems).toEqual([]);
      await page.context().close();
    });

    it('fits long names and five-digit amounts', async () => {
      const { page, problems } = await open('', scheme);
      await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
      await drop(page, [{ name: 'long.835', bytes: longRemit }]);
      await show(page, /^Recovery queue/, 'tbody tr[aria-rowindex] button[aria-label="Item 1"]');
      await page.getByText('$12,345.67').first().waitFor();
      expect(await queueColumnsInside(page)).toEqual(queueColumns);
      expect(await fits(page), 'the queue').toEqual([]);
      await show(page, /^Claims$/, 'table[aria-label="Claims"] tbody tr[aria-rowindex] button');
      expect(await fits(page), 'the claims').toEqual([]);
      await show(page, /^Payments & bank$/, 'text=ΣCLP04 (30 claims)');
      expect(await fits(page), 'the payments').toEqual([]);
      expect(problems).toEqual([]);
      await page.context().close();
    });
  });
}
