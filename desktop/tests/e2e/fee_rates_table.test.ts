// A multi-payer contract schedule in the built page, in Debian's Chromium: its
// rates are drawn as a window of rows, and a rate far down the list is reached
// by scrolling and removed with its "✕"; the count follows, the rest stay.
import { describe, expect, it } from 'vitest';
import { seriousViolations } from './axe';
import { pageProblems } from './browser';
import { serveBuiltPage } from './page_helpers';

const served = serveBuiltPage();

/** 40 payers with a rate each for 75 codes: 3,000 rows. */
function schedule(): string {
  const lines = ['Payer,CPT,Allowed'];
  for (let code = 0; code < 75; code++)
    for (let payer = 0; payer < 40; payer++) lines.push(`PLAN ${100 + payer},${20000 + code},${(50 + payer + code / 100).toFixed(2)}`);
  return lines.join('\n') + '\n';
}

describe('the contract rates of a large schedule', () => {
  it('draws a window of the rows and removes one far down the list', async () => {
    const context = await served.browser.newContext({ viewport: { width: 1400, height: 1000 } });
    const page = await context.newPage();
    const problems = pageProblems(page);
    await page.goto(`${served.base}?demo=1`);
    await page.getByRole('tab', { name: 'Fee schedules & baselines', exact: true }).click();
    await page.getByTestId('fee-chooser').setInputFiles({ name: 'fees.csv', mimeType: 'text/csv', buffer: Buffer.from(schedule()) });
    await page.getByRole('heading', { name: 'Contract fee schedule (3000)' }).waitFor();

    const rates = page.getByRole('table', { name: 'Contract rates' });
    await expect(rates.getAttribute('aria-rowcount')).resolves.toBe('3001');
    // Only the rows around the visible range exist.
    expect(await rates.locator('tbody tr').count()).toBeLessThan(60);

    // The last rate, reached by scrolling the box to its end.
    const box = rates.locator('xpath=..');
    await box.evaluate((el) => (el.scrollTop = el.scrollHeight));
    const last = rates.getByRole('row', { name: /^PLAN 139 20074 \$89\.74/ });
    const before = rates.getByRole('row', { name: /^PLAN 138 20074 \$88\.74/ });
    await last.waitFor();
    await expect(last.getAttribute('aria-rowindex')).resolves.toBe('3001');
    await last.getByRole('button', { name: 'Remove rate' }).click();
    await page.getByRole('heading', { name: 'Contract fee schedule (2999)' }).waitFor();
    await expect(rates.getAttribute('aria-rowcount')).resolves.toBe('3000');
    await expect(last.count()).resolves.toBe(0);
    await expect(before.getAttribute('aria-rowindex')).resolves.toBe('3000');

    // Back at the top, the first rates are there as they were.
    await box.evaluate((el) => (el.scrollTop = 0));
    await rates.getByRole('row', { name: /^PLAN 100 20000 \$50\.00/ }).waitFor();
    expect(await seriousViolations(page)).toEqual([]);
    expect(problems).toEqual([]);
    await context.close();
  });
});
