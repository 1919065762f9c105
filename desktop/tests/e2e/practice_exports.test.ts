// A practice's claims as its practice-management system exports them, dropped
// in the built page with the sample remittances: a claim-across-rows export
// written for spreadsheets (the claim number, patient and payer on a claim's
// first row only, ="…" cells) and a ledger (charges beside payments and
// adjustments, codes with their modifiers glued on, a total under each claim).
// The recovery queue's never-paid items and suspected downcodes are those the
// sample data's own claim file gives; none comes from how the exports are
// written. The console stays free of errors throughout.
import { describe, expect, it } from 'vitest';
import { drop, fixture, itemsOfType, remit, openLanding, serveBuiltPage, today } from './page_helpers';
import { loadEngine, type SubmittedClaim } from '../../src/engine/facade';

const served = serveBuiltPage();

const node = await loadEngine();
const sample = node.buildDemoFiles(today()).files;
const remits = sample.filter((f) => f.name.endsWith('.835')).map((f) => ({ name: f.name, bytes: f.text }));
const claimFile = sample.find((f) => f.name.endsWith('.837'))!;
const claims = node.parse837(claimFile.text, claimFile.name).claims;

const GHOST = 'No 835 seen (follow-up)';
const DOWNCODE = 'Suspected downcode';

const usDate = (iso: string) => `${iso.slice(5, 7)}/${iso.slice(8, 10)}/${iso.slice(0, 4)}`;
const dollars = (cents: number) => (cents / 100).toFixed(2);
const quoted = (text: string) => `"${text.replace(/"/g, '""')}"`;
const patientOf = (c: SubmittedClaim) => quoted(`${c.patient.last}, ${c.patient.first}`);
const isEven = (c: SubmittedClaim) => Number(c.pcn.replace(/\D/g, '')) % 2 === 0;

/** The even-numbered claims, a row a line, the claim's keys on its first row only, text cells as ="…". */
function claimAcrossRowsExport(): string {
  const rows = ['Claim #,Patient,Payer,DOS,Date Submitted,CPT,Mod 1,Units,Charge'];
  for (const c of claims.filter(isEven))
    c.lines.forEach((line, n) => {
      const keys = n === 0 ? [`="${c.pcn}"`, patientOf(c), quoted(c.payerName)] : ['', '', ''];
      rows.push([...keys, usDate(line.serviceDate), usDate(c.submittedDate), `="${line.procedure}"`, line.modifiers[0] ?? '', line.units, dollars(line.charge)].join(','));
    });
  return rows.join('\r\n') + '\r\n';
}

/** The claims (else the odd-numbered ones) as a ledger: each line's charge (modifiers glued to the code), a payment, an adjustment and the claim's total. */
function ledgerExport(of: readonly SubmittedClaim[] = claims.filter((claim) => !isEven(claim))): string {
  const rows = ['Claim #,Patient,Payer,DOS,Date Submitted,Type,CPT,Units,Amount'];
  for (const c of of) {
    const keys = (dos: string) => [c.pcn, patientOf(c), quoted(c.payerName), usDate(dos), usDate(c.submittedDate)];
    for (const line of c.lines)
      rows.push([...keys(line.serviceDate), 'Charge', line.procedure + line.modifiers.join(''), line.units, dollars(line.charge)].join(','));
    const first = c.lines[0]!;
    rows.push([...keys(first.serviceDate), 'Ins Payment', first.procedure, '', dollars(-c.charge / 2)].join(','));
    rows.push([...keys(first.serviceDate), 'Contractual Adj', first.procedure, '', dollars(-c.charge / 4)].join(','));
    rows.push([...keys(first.serviceDate), '', 'Claim Total', '', dollars(c.charge)].join(','));
  }
  return rows.join('\n') + '\n';
}

const open = () => openLanding(served);

describe('practice exports with the sample remittances', () => {
  it('give the never-paid items and downcodes of the sample claims, and none of their own', async () => {
    // The sample data's own claim file: what the exports must give.
    const reference = await open();
    await drop(reference.page, [{ name: claimFile.name, bytes: claimFile.text }, ...remits]);
    const ghosts = await itemsOfType(reference.page, 'ghost_ar', GHOST);
    const downcodes = await itemsOfType(reference.page, 'downcode', DOWNCODE);
    // The four claims no payer answered; the three lines paid under another code.
    expect(ghosts).toHaveLength(4);
    expect(downcodes).toHaveLength(3);
    expect(reference.problems).toEqual([]);
    await reference.page.close();

    const { page, problems } = await open();
    await drop(page, [...remits, { name: 'claims_by_row.csv', bytes: claimAcrossRowsExport() }, { name: 'ledger.csv', bytes: ledgerExport() }]);
    const mapping = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    for (const name of ['claims_by_row.csv', 'ledger.csv']) {
      await mapping.getByText(name).first().waitFor();
      // A header is found: no warning beside the mapping.
      expect(await mapping.getByRole('alert').count()).toBe(0);
      await mapping.getByRole('button', { name: 'Use these columns' }).click();
    }
    await expect.poll(() => mapping.count()).toBe(0);
    // The ledger's payments, adjustments and totals are left out by design: told as done, by their type.
    const done = page.getByRole('status', { name: 'CSV imports done' });
    await expect
      .poll(() => done.textContent())
      .toMatch(
        new RegExp(
          `^ledger\\.csv: imported \\d+ service lines as ${claims.filter((c) => !isEven(c)).length} claims; ` +
            'left out \\d+ payment and adjustment rows and \\d+ totals \\(rows 3, 4, 5 …\\)\\.$',
        ),
      );
    await expect(page.getByRole('alert', { name: 'CSV imports' }).count()).resolves.toBe(0);

    expect(await itemsOfType(page, 'ghost_ar', GHOST)).toEqual(ghosts);
    expect(await itemsOfType(page, 'downcode', DOWNCODE)).toEqual(downcodes);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('tells a complete ledger of the sample claims as done, and a ledger with a row it cannot read as a warning', async () => {
    const { page, problems } = await open();
    const ledger = ledgerExport(claims);
    const rows = ledger.trimEnd().split('\n').length - 1;
    const lines = claims.reduce((n, c) => n + c.lines.length, 0);
    await drop(page, [{ name: claimFile.name, bytes: claimFile.text }, ...remits, { name: 'ledger.csv', bytes: ledger }]);
    const mapping = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    // The dialog says how many of the ledger's rows are service lines, and what the others are.
    await mapping
      .getByText(
        `ledger.csv · ${rows} rows: ${lines} service lines; left out: ${2 * claims.length} payment and adjustment rows and ` +
          `${claims.length} totals. Service lines with the same claim number (or patient + DOS) are grouped into a claim.`,
      )
      .waitFor();
    await mapping.getByRole('button', { name: 'Use these columns' }).click();
    await expect.poll(() => mapping.count()).toBe(0);
    const done = page.getByRole('status', { name: 'CSV imports done' });
    await done
      .getByText(
        `ledger.csv: imported ${lines} service lines as ${claims.length} claims; left out ${2 * claims.length} payment and adjustment rows ` +
          `and ${claims.length} totals (rows 3, 4, 5 …).`,
      )
      .waitFor();
    await expect(done.getAttribute('class')).resolves.toContain('text-ok');
    await expect(page.getByRole('alert', { name: 'CSV imports' }).count()).resolves.toBe(0);

    // A row whose date cannot be read keeps the import a warning, beside what was left out by design.
    const broken = ledger.replace(/\n([^,\n]*,"[^"]*","[^"]*",)(\d\d\/\d\d\/\d{4})(,[^\n]*,Charge,)/, '\n$1Nov 31$3');
    await drop(page, [{ name: 'ledger_2.csv', bytes: broken }]);
    await mapping.getByRole('button', { name: 'Use these columns' }).click();
    const warning = page.getByRole('alert', { name: 'CSV imports' });
    await warning
      .getByText(
        new RegExp(
          `^ledger_2\\.csv: imported ${lines - 1} service lines as \\d+ claims; left out \\d+ payment and adjustment rows and \\d+ totals ` +
            '\\(rows 3, 4, 5 …\\)\\. 1 row skipped: row 2 has a date of service that cannot be read \\("Nov 31"\\)\\.$',
        ),
      )
      .waitFor();
    await expect(warning.getAttribute('class')).resolves.toContain('text-warn');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('finds the header below a report\'s title and names a skipped row by its line; warns beside the mapping when it finds none', async () => {
    const { page, problems } = await open();
    await drop(page, [
      { name: 'era.835', bytes: remit() },
      { name: 'titled_report.csv', bytes: fixture('pm_csv/titled_report.csv') },
      { name: 'no_header.csv', bytes: fixture('pm_csv/no_header.csv') },
      { name: 'stray_byte.csv', bytes: fixture('pm_csv/stray_byte.csv') },
    ]);
    const mapping = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    // The title lines are no rows of the file: its header and three rows below it.
    await mapping.getByText(/^titled_report\.csv · 3 rows\./).waitFor();
    expect(await mapping.getByRole('alert').count()).toBe(0);
    await mapping.getByRole('button', { name: 'Use these columns' }).click();

    await mapping.getByText(/^no_header\.csv · 1 rows\./).waitFor();
    await mapping
      .getByRole('alert')
      .filter({
        hasText:
          'No line among the first 20 names a date of service and a procedure code, so the first line is taken as the header; map its columns by hand or skip the file.',
      })
      .waitFor();
    await mapping.getByRole('button', { name: 'Skip file' }).click();

    // A UTF-8 export with a stray byte keeps its accented names; the row holding the byte is told.
    await mapping.getByText(/^stray_byte\.csv · 2 rows\./).waitFor();
    await mapping.getByRole('cell', { name: 'DOE-PEÑA, ZOË' }).waitFor();
    await mapping.getByRole('button', { name: 'Use these columns' }).click();
    await expect.poll(() => mapping.count()).toBe(0);

    const notices = page.getByRole('alert', { name: 'CSV imports' });
    await expect
      .poll(async () => (await notices.textContent()) ?? '')
      .toContain('titled_report.csv: imported 2 of 3 rows as 2 claims. 1 row skipped: row 10 has a date of service that cannot be read ("Nov 4").');
    await expect
      .poll(async () => (await notices.textContent()) ?? '')
      .toContain('stray_byte.csv: imported 2 rows as 2 claims. 1 row holds bytes that are not UTF-8 text, shown as "\uFFFD": row 3.');
    expect(problems).toEqual([]);
    await page.close();
  });
});
