// Remittances and claims in the shapes payers and practices send them, dropped
// in the built page in Debian's Chromium: what each rule shows where a person
// looks. The files are those of the engine cases (fixtures/remit_shapes), their
// dates moved so that they stand to today as they stand to the cases' date.
// Last, the sample data with a practice export of the same claims: each claim
// counted once. The console stays free of errors throughout.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { drop, openLanding, serveBuiltPage, today } from './page_helpers';
import { loadEngine } from '../../src/engine/facade';

const served = serveBuiltPage();

interface ShapeFile {
  kind: string;
  name: string;
  segments?: string[];
}
const shapes = JSON.parse(
  readFileSync(fileURLToPath(new URL('../fixtures/remit_shapes/cases.json', import.meta.url)), 'utf8'),
) as { analysis: { name: string; files: ShapeFile[]; options: { today: string } }[] };

const DAY = 86_400_000;
const dayNumber = (iso: string) => Date.UTC(+iso.slice(0, 4), +iso.slice(5, 7) - 1, +iso.slice(8, 10)) / DAY;
const isoOf = (day: number) => new Date(day * DAY).toISOString().slice(0, 10);
/** A date of the cases moved by the days from the cases' date to today. */
const moved = (iso: string, anchor: string) => isoOf(dayNumber(iso) + dayNumber(today()) - dayNumber(anchor));

/** A case file's text with every date (CCYYMMDD) moved as `moved` moves it. */
function fileOf(name: string, anchor: string): { name: string; bytes: string } {
  const file = shapes.analysis.flatMap((c) => c.files).find((f) => f.name === name)!;
  const text = file.segments!.map((s) => `${s}~\n`).join('');
  return {
    name,
    bytes: text.replace(/(?<!\d)(20\d\d)(\d\d)(\d\d)(?!\d)/g, (_, y: string, m: string, d: string) =>
      moved(`${y}-${m}-${d}`, anchor).replaceAll('-', ''),
    ),
  };
}

const open = () => openLanding(served);

const tab = (page: Page, name: string | RegExp) => page.getByRole('tab', { name, exact: typeof name === 'string' }).click();

/** The text of a dashboard card: its label, amount and the line under it. */
const card = (page: Page, label: string) => page.getByText(label, { exact: true }).locator('..').textContent();

/** The queue's rows (every item is drawn: the window is tall enough), each as its cells from type to recoverable. */
async function queueRows(page: Page): Promise<string[]> {
  await tab(page, /^Recovery queue/);
  const totals = page.getByTestId('queue-totals');
  const rows = page.getByRole('table', { name: 'Recovery queue' }).locator('tbody tr[aria-rowindex]:not([aria-busy])');
  const drawn = async () => (await rows.count()) === Number((await totals.textContent())?.match(/^(\d+) items? · /)?.[1] ?? -1);
  await expect.poll(drawn).toBe(true);
  const out: string[] = [];
  for (const row of await rows.all()) out.push((await row.locator('td:nth-child(n+2):nth-child(-n+8)').allTextContents()).join(' | '));
  return out;
}

/** Opens the queue item at this position and answers the reason its detail gives first. */
async function reasonOf(page: Page, position: number): Promise<string> {
  const item = page.getByRole('button', { name: `Item ${position}`, exact: true });
  await item.click();
  const reason = page.getByRole('table', { name: 'Recovery queue' }).locator('td[colspan] p').first();
  await reason.waitFor();
  const text = (await reason.textContent()) ?? '';
  await item.click();
  await reason.waitFor({ state: 'detached' });
  return text;
}

describe('remittances as payers send them', () => {
  it('prices lines of several units per unit, clears a reversed denial and keeps a secondary claim paid', async () => {
    const anchor = '2026-04-01';
    const { page, problems } = await open();
    await drop(
      page,
      ['valley.835', 'february.835', 'march.835', 'primary.835', 'secondary.835'].map((name) => fileOf(name, anchor)),
    );
    // Two items: the line of four units allowed half of four units at the payer's usual rate, and the
    // denial reversed and paid a month later, now worth nothing. The secondary claim is no underpayment.
    const rows = await queueRows(page);
    expect(rows).toEqual([
      expect.stringMatching(/^Suspected underpayment \| VALLEY CARE \| B-7.* \| 97110.* \| \$200\.00 \| \$60\.00 \| \$60\.00/),
      expect.stringMatching(/^Denial \| SUMMIT HEALTH PLAN \| R-1.* \| 99214.* \| \$180\.00 \| \$0\.00 \| \$0\.00/),
    ]);
    await expect(reasonOf(page, 1)).resolves.toBe(
      "Allowed $60.00 vs. this payer's usual $120.00 for 4 units of 97110 at $30.00 (mode of 7 lines).",
    );
    await expect(reasonOf(page, 2)).resolves.toMatch(
      new RegExp(`Reversed on ${moved('2026-03-13', anchor)} and reprocessed: paid 110\\.00\\.$`),
    );
    expect(problems).toEqual([]);
    await page.close();
  });

  it('keeps a predetermination out of the money, counts a claim-level deductible, and expects no deposit for no money', async () => {
    const anchor = '2026-04-01';
    const { page, problems } = await open();
    await drop(page, ['estimate.835', 'paid.835', 'deductible.835'].map((name) => fileOf(name, anchor)));
    await tab(page, 'Dashboard');
    // Billed: the deductible's claim (200.00) and the paid dental claim (100.00); the estimate's 400.00 is no charge yet.
    await expect.poll(() => card(page, 'Total billed (ΣCLP03)')).toBe('Total billed (ΣCLP03)$300.00');
    // The claim-level deductible of a claim of two lines, and none of the estimate's patient share.
    await expect(card(page, 'Patient responsibility')).resolves.toBe('Patient responsibility$50.00');
    const outcome = page.getByRole('listitem').filter({ hasText: /^Predetermination/ });
    await expect(outcome.textContent()).resolves.toBe('Predetermination1');

    await tab(page, 'Claims');
    await page.getByLabel('Outcome').selectOption({ label: 'Predetermination' });
    const claims = page.getByRole('table', { name: 'Claims' });
    await expect.poll(() => claims.locator('tbody tr[aria-rowindex]:not([aria-busy])').allTextContents()).toEqual([expect.stringMatching(/PD-1.*Predetermination/)]);

    await tab(page, 'Payments & bank');
    await page
      .getByTestId('bank-chooser')
      .setInputFiles({ name: 'bank.csv', mimeType: 'text/plain', buffer: Buffer.from(`Date,Description,Amount\n${today()},COUNTER DEPOSIT,99.00\n`) });
    await page.getByText('ERA moving no money (no deposit expected): 1').waitFor();
    await page.getByText('ERA with NO bank deposit: 2').waitFor();
    // The estimate's payment (its head line names its trace), with its badges beside it.
    const estimate = page.getByText(/ · Trace CHK112 · /).locator('xpath=../..');
    await expect(estimate.getByText('No deposit expected (this payment moves no money)').count()).resolves.toBe(1);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('one claim counted once across claim files', () => {
  it('makes a replacement stand for its original and a void take its claim away, and says so beside the counts', async () => {
    const anchor = '2026-03-01';
    const { page, problems } = await open();
    await drop(page, ['original.837', 'corrected.837'].map((name) => fileOf(name, anchor)));
    await expect
      .poll(() => page.getByRole('note', { name: 'Claims in more than one file' }).textContent())
      .toBe('2 claims appear in both original.837 and corrected.837; each is counted once (1 replaced by a later claim, 1 voided).');
    await expect(page.getByTestId('toolbar-counts').textContent()).resolves.toMatch(/ · 2 submitted/);
    const rows = await queueRows(page);
    expect(rows).toEqual([expect.stringMatching(/^No 835 seen \(follow-up\) \| SUMMIT HEALTH PLAN \| U-1.* \| 97110.* \| \$220\.00 \| \$0\.00 \| \$220\.00/)]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('counts the sample claims once when a practice export of the same claims is loaded beside their 837', async () => {
    const node = await loadEngine();
    const sample = node.buildDemoFiles(today()).files;
    const remits = sample.filter((f) => f.name.endsWith('.835')).map((f) => ({ name: f.name, bytes: f.text }));
    const claimFile = sample.find((f) => f.name.endsWith('.837'))!;
    const claims = node.parse837(claimFile.text, claimFile.name).claims;
    const us = (iso: string) => `${iso.slice(5, 7)}/${iso.slice(8, 10)}/${iso.slice(0, 4)}`;
    // The practice system's ledger of the same claims: a row a line, the claim's keys on every row.
    const ledger = ['Claim #,Patient Last,Patient First,Payer,DOS,Date Submitted,CPT,Modifier,Units,Charge'];
    for (const c of claims)
      for (const line of c.lines)
        ledger.push(
          [c.pcn, c.patient.last, c.patient.first, `"${c.payerName}"`, us(line.serviceDate), us(c.submittedDate), line.procedure,
            line.modifiers[0] ?? '', line.units, (line.charge / 100).toFixed(2)].join(','),
        );

    /** What the page shows of the claims nobody paid, and the totals they enter. */
    const seen = async (page: Page) => ({
      ghosts: (await queueRows(page)).filter((row) => row.startsWith('No 835 seen')).sort(),
      suspected: await (async () => {
        await tab(page, 'Dashboard');
        return card(page, 'Suspected / flagged (est.)');
      })(),
      submitted: (await page.getByTestId('toolbar-counts').textContent())?.match(/ · (\d+) submitted/)?.[1],
    });

    const reference = await open();
    await drop(reference.page, [{ name: claimFile.name, bytes: claimFile.text }, ...remits]);
    const without = await seen(reference.page);
    expect(without.ghosts).toHaveLength(4);
    expect(without.submitted).toBe(String(claims.length));
    expect(reference.problems).toEqual([]);
    await reference.page.close();

    const { page, problems } = await open();
    await drop(page, [{ name: claimFile.name, bytes: claimFile.text }, ...remits, { name: 'practice_export.csv', bytes: ledger.join('\n') + '\n' }]);
    const mapping = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    await mapping.getByText('practice_export.csv').first().waitFor();
    await mapping.getByRole('button', { name: 'Use these columns' }).click();
    await expect.poll(() => mapping.count()).toBe(0);
    await expect
      .poll(() => page.getByRole('note', { name: 'Claims in more than one file' }).textContent())
      .toBe(`${claims.length} claims appear in both ${claimFile.name} and practice_export.csv; each is counted once.`);
    expect(await seen(page)).toEqual(without);
    expect(problems).toEqual([]);
    await page.close();
  });
});
