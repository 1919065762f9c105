// The payments, fee-schedule, trends and code-library views and the
// export-layout editor in the built page, in Debian's Chromium: what a person
// does in each on the sample data and on small files, with axe-core checking
// every view and the dialog in both colour schemes. The console stays free of
// errors throughout.
import { describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { seriousViolations } from './axe';
import { pageProblems } from './browser';
import { download, holdFileReads, remit, serveBuiltPage, today } from './page_helpers';

const served = serveBuiltPage();

interface Opened {
  context: BrowserContext;
  page: Page;
  problems: string[];
}

/** The sample data (or the landing page) in a page of its own. */
async function open(options: { demo?: boolean; colorScheme?: 'light' | 'dark' } = {}): Promise<Opened> {
  const context = await served.browser.newContext({
    viewport: { width: 1400, height: 1000 },
    acceptDownloads: true,
    colorScheme: options.colorScheme ?? 'light',
  });
  const page = await context.newPage();
  const problems = pageProblems(page);
  await page.goto(served.base + (options.demo === false ? '' : '?demo=1'));
  if (options.demo !== false) await page.getByRole('tab', { name: 'Payments & bank' }).waitFor();
  return { context, page, problems };
}

const tab = (page: Page, name: string) => page.getByRole('tab', { name, exact: true }).click();
const file = (name: string, text: string | Buffer) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });

/** The file a click saves, as text. */
async function saved(page: Page, click: () => Promise<void>): Promise<{ name: string; text: string }> {
  const { name, bytes } = await download(page, click);
  return { name, text: bytes.toString('utf8') };
}

/** An 835 of one payment whose claims were received 75 days before it was paid, without interest. */
function latePayments(claims: number): string {
  const body = [
    'ST*835*0001',
    `BPR*I*${claims * 100}.00*C*CHK************20251115`,
    'TRN*1*LATE0001*1512345678',
    'N1*PR*SLOWPAY HEALTH',
    'N1*PE*CLINIC*XX*1999999984',
    'LX*1',
  ];
  for (let i = 1; i <= claims; i += 1) body.push(`CLP*LATE${i}*1*100.00*100.00**12*ICN${i}`, 'DTM*050*20250901');
  return [
    'ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *251115*1200*^*00501*000000001*0*T*:',
    'GS*HP*PAYER*CLINIC*20251115*1200*1*X*005010X221A1',
    ...body,
    `SE*${body.length + 1}*0001`,
    'GE*1*1',
    'IEA*1*000000001',
  ].join('~\n');
}

describe('payments and bank', () => {
  it('imports a statement twice, counts the duplicates, and keeps the deposits of the workspace it was chosen in', async () => {
    const { page, problems } = await open();
    await tab(page, 'Payments & bank');
    const cards = page.getByRole('heading', { level: 3, name: 'NORTHWIND HEALTH PLAN (DEMO)' });
    await cards.waitFor();
    // Before any import: no badge row and no bank badge.
    await expect(page.getByLabel('Bank match').count()).resolves.toBe(0);
    await expect(page.getByText('No bank deposit found').count()).resolves.toBe(0);

    // A statement whose first credit carries the Northwind payment's trace.
    const trace = (await page.getByText(/Trace NWEFT\d+/).first().textContent())!.match(/NWEFT\d+/)![0];
    const statement = `Date,Description,Amount,Reference\n${today()},ACH CREDIT,1668.60,${trace}\n${today()},MISC,12.00,\n`;
    const chooser = page.getByTestId('bank-chooser');
    await chooser.setInputFiles(file('bank.csv', statement));
    await page.getByText('Loaded 2 bank deposit(s) locally (0 bytes uploaded).').waitFor();
    await page.getByText('Bank matched (TRN02 exact) ✓').waitFor();
    await page.getByText('Exact / matched: 1').waitFor();
    await page.getByText('Bank deposits with no matching 835 ERA (1)').waitFor();

    await chooser.setInputFiles(file('bank.csv', statement));
    await page.getByText('Duplicate bank rows: 2').waitFor();
    await page.getByText('Multiple bank candidates (2) — review').waitFor();
    await page.getByRole('button', { name: 'Clear bank (4)' }).waitFor();

    await chooser.setInputFiles(file('debits.csv', `Date,Description,Amount\n${today()},FEE,-5.00\n`));
    await page.getByText('No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.').waitFor();
    await page.getByRole('button', { name: 'Clear bank (4)' }).waitFor();

    await page.getByRole('button', { name: 'Clear bank (4)' }).click();
    await page.getByRole('button', { name: 'Export QBO CSV' }).waitFor();
    await expect(page.getByLabel('Bank match').count()).resolves.toBe(0);

    // A statement read while the user switches to a new workspace lands in the one it was chosen in:
    // the file's bytes are held back until the new workspace is shown.
    const release = await holdFileReads(page);
    await chooser.setInputFiles(file('slow.csv', statement));
    await page.getByRole('button', { name: /^\+ Isolate TIN/ }).click();
    await page.getByText(/^Isolated to .* \(TIN \d+\):/).waitFor();
    await release();
    await page.getByText('Loaded 2 bank deposit(s) locally (0 bytes uploaded).').waitFor();
    await expect(page.getByRole('button', { name: /^Clear bank/ }).count()).resolves.toBe(0);
    await page.getByLabel('Client workspace').selectOption({ label: 'Default Workspace' });
    await page.getByRole('button', { name: 'Clear bank (2)' }).waitFor();
    expect(problems).toEqual([]);
  });

  it('tells each import as it is: success as status, skipped rows as a warning, nothing loaded as an alert', async () => {
    const { page, problems } = await open();
    await tab(page, 'Payments & bank');
    const chooser = page.getByTestId('bank-chooser');
    /** The message line with this text: its role and whether it is drawn in the ok, warn or bad tone. */
    const line = async (text: string) => {
      const p = page.locator('p', { hasText: text });
      await p.waitFor();
      return p.evaluate((el) => ({ role: el.getAttribute('role'), tone: /\btext-(ok|warn|bad)\b/.exec(el.className)?.[1] }));
    };

    await chooser.setInputFiles(file('clean.csv', `Date,Description,Amount\n${today()},ACH CREDIT,12.00\n`));
    await expect(line('Loaded 1 bank deposit(s) locally (0 bytes uploaded).')).resolves.toEqual({ role: 'status', tone: 'ok' });
    // The columns read are said as plain information, not as a warning.
    await expect(line('clean.csv: read the date from "Date", the amount from "Amount", the description from "Description".')).resolves.toEqual({
      role: 'status',
      tone: undefined,
    });

    // Every amount positive, the direction in a column of its own: the withdrawals are no deposits.
    const typed =
      'Account Number,Transaction Description,Transaction Date,Transaction Type,Transaction Amount,Balance\n' +
      `1234,ACH CREDIT,${today()},Credit,20.00,120.00\n1234,RENT,${today()},Debit,20.00,100.00\n` +
      `1234,ACH CREDIT,${today()},Credit,30.00,130.00\n1234,FEE,${today()},Debit,5.00,125.00\n` +
      `1234,ACH CREDIT,${today()},Credit,40.00,165.00\n`;
    await chooser.setInputFiles(file('typed.csv', typed));
    await expect(line('Loaded 3 bank deposit(s) locally (0 bytes uploaded).')).resolves.toEqual({ role: 'status', tone: 'ok' });
    await line(
      'typed.csv: read the date from "Transaction Date", the amount from "Transaction Amount", the description from "Transaction Description", ' +
        'the direction from "Transaction Type".',
    );
    await page.getByRole('button', { name: 'Clear bank (4)' }).click();

    // A common bank's layout: the ACH text stands under Description, beside a Details column.
    const statement =
      'Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n' +
      `CREDIT,${today()},ACH CREDIT,20.00,ACH_CREDIT,100.00,\n` +
      `CREDIT,${today()},ACH CREDIT,"1,552.32 CR",ACH_CREDIT,100.00,\n` +
      'CREDIT,29.11.2026,ACH CREDIT,30.00,ACH_CREDIT,130.00,\n';
    await chooser.setInputFiles([file('chase.csv', statement), file('debits.csv', `Date,Amount\n${today()},-5.00\n`)]);
    await expect(line('Loaded 2 bank deposit(s) locally (0 bytes uploaded).')).resolves.toEqual({ role: 'alert', tone: 'warn' });
    await expect(
      line(
        'chase.csv: read the date from "Posting Date", the amount from "Amount", the description from "Description", the trace from ' +
          '"Check or Slip #", the direction from "Type". 1 row skipped: row 3 has an amount that cannot be read ("1,552.32 CR"). ' +
          '1 deposit has no date, so a payment of the same amount matches it on any date: row 4 has a date that cannot be read ("29.11.2026").',
      ),
    ).resolves.toEqual({ role: 'alert', tone: 'warn' });
    await expect(
      line('debits.csv: read the date from "Date", the amount from "Amount". 1 row is a debit or a zero amount, not a deposit.'),
    ).resolves.toEqual({ role: 'alert', tone: 'bad' });
    await page.getByRole('button', { name: 'Clear bank (2)' }).waitFor();

    await chooser.setInputFiles(file('debits.csv', `Date,Amount\n${today()},-5.00\n`));
    await expect(line('No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.')).resolves.toEqual({ role: 'alert', tone: 'bad' });
    await expect(page.getByText('Loaded 2 bank deposit(s) locally (0 bytes uploaded).').count()).resolves.toBe(0);

    await chooser.setInputFiles(file('noheader.csv', `${today()},ACH CREDIT,12.00\n`));
    await expect(
      line(
        'noheader.csv has no header row: none of its first 20 lines names a date column (such as Date or Posted) and an amount column ' +
          '(such as Amount, Credit, Deposit or Net), so no row was read.',
      ),
    ).resolves.toEqual({ role: 'alert', tone: 'bad' });
    await expect(page.getByText('No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.').count()).resolves.toBe(0);
    await page.getByRole('button', { name: 'Clear bank (2)' }).waitFor();
    expect(problems).toEqual([]);
  });

  it('reads a statement as its bank wrote it: windows-1252 text, types that say money out, a totals line', async () => {
    const { page, problems } = await open();
    await tab(page, 'Payments & bank');
    const chooser = page.getByTestId('bank-chooser');
    // A title with a comma above the header; unsigned amounts beside their types; "Ó" as windows-1252 writes it.
    const statement = Buffer.concat([
      Buffer.from(`Operating Checking, x1234\nDate,Description,Amount,Type\n${today()},DEP`),
      Buffer.from([0xd3]),
      Buffer.from(`SITO BLUE PLAN,20.00,Deposit\n${today()},MONTHLY FEE,12.00,Service Fee\n${today()},POS OFFICE DEPOT,45.10,POS Purchase\n` +
        `${today()},FROM SAVINGS,30.00,XFER\nTotal,,107.10,\n`),
    ]);
    await chooser.setInputFiles(file('typed.csv', statement));
    await page.getByText('Loaded 2 bank deposit(s) locally (0 bytes uploaded).').waitFor();
    await page
      .locator('p', {
        hasText:
          'typed.csv: read the header on line 2 (the lines above it are not rows): the date from "Date", the amount from "Amount", ' +
          'the description from "Description", the direction from "Type". Left out 1 total (row 7). ' +
          '1 deposit has a type that says neither money in nor money out, so it was loaded as a deposit: row 6 ("XFER").',
      })
      .waitFor();
    // The deposit no payment explains keeps its accented description.
    await page.getByRole('cell', { name: 'DEPÓSITO BLUE PLAN' }).waitFor();
    expect(problems).toEqual([]);
  });

  it('shows "Copied ✓" only when the clipboard took the journal entry', async () => {
    const { context, page, problems } = await open();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: served.base });
    await tab(page, 'Payments & bank');
    const copy = page.getByRole('button', { name: 'Copy journal entry' });
    await copy.click();
    await page.getByRole('button', { name: 'Copied ✓' }).waitFor();
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    expect(copied.split('\n')[1]).toMatch(/^DR\tOperating Bank \/ Cash \(BPR02\)\t\$1668\.60$/);
    await copy.waitFor();

    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    });
    await copy.click();
    await page.getByText('The clipboard refused the journal entry').waitFor();
    await expect(page.getByRole('button', { name: 'Copied ✓' }).count()).resolves.toBe(0);
    expect(problems).toEqual([]);
  });

  it('lists the first 20 of 25 prompt-pay candidates and saves the QuickBooks files', async () => {
    const { page, problems } = await open({ demo: false });
    await page.getByTestId('file-chooser').setInputFiles(file('late.835', latePayments(25)));
    await tab(page, 'Payments & bank');
    await page.getByRole('heading', { name: 'Prompt-pay late interest check (25)' }).waitFor();
    const table = page.locator('table', { has: page.getByRole('columnheader', { name: 'Received (DTM*050)' }) });
    await expect(table.locator('tbody tr').count()).resolves.toBe(20);
    await expect(table.locator('tbody tr').first().textContent()).resolves.toContain('75d');

    const qbo = await saved(page, () => page.getByRole('button', { name: 'Export QBO CSV' }).click());
    expect(qbo.name).toBe(`quorvane_qbo_deposits_${today()}.csv`);
    expect(qbo.text).toContain('2500.00');
    const iif = await saved(page, () => page.getByRole('button', { name: 'Export QuickBooks .iif' }).click());
    expect(iif.name).toBe(`quorvane_quickbooks_${today()}.iif`);
    expect(iif.text).toContain('Operating Bank');
    expect(problems).toEqual([]);
  });
});

describe('fee schedules and baselines', () => {
  it('adds typed and imported rates, removes one twin, and prices the samples under the Medicare settings', async () => {
    const { page, problems } = await open();
    await tab(page, 'Fee schedules & baselines');
    await page.getByLabel('Payer (or *)').fill('');
    await page.getByLabel('CPT (e.g. 99214)').fill(' 99214 ');
    await page.getByLabel('Mod', { exact: true }).fill('gt');
    await page.getByLabel('Allowed $').fill('$1,234.5');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByRole('heading', { name: 'Contract fee schedule (1)' }).waitFor();
    const row = page.getByRole('row', { name: /99214-GT/ });
    await expect(row.textContent()).resolves.toBe('*99214-GT$1,234.50✕');
    await expect(page.getByLabel('CPT (e.g. 99214)').inputValue()).resolves.toBe('');

    // An amount of 0 adds nothing and leaves the texts as typed (the count after the import below shows it).
    await page.getByLabel('CPT (e.g. 99214)').fill('99213');
    await page.getByLabel('Allowed $').fill('0');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByRole('heading', { name: 'Contract fee schedule (1)' }).waitFor();
    await expect(page.getByLabel('Allowed $').inputValue()).resolves.toBe('0');

    const csv = 'Payer,CPT,Allowed\nNORTHWIND,90837,150.00\nNORTHWIND,99213,95.00\n';
    const chooser = page.getByTestId('fee-chooser');
    await chooser.setInputFiles(file('fees.csv', csv));
    await page.getByText('Imported 2 contracted rates locally (0 bytes uploaded).').waitFor();
    await page.getByRole('heading', { name: 'Contract fee schedule (3)' }).waitFor();
    await chooser.setInputFiles(file('fees.csv', csv));
    await page.getByRole('heading', { name: 'Contract fee schedule (5)' }).waitFor();
    const rates = page.locator('table', { has: page.getByRole('columnheader', { name: 'Allowed', exact: true }) });
    await rates.getByRole('row', { name: /90837/ }).first().getByRole('button', { name: 'Remove rate' }).click();
    await page.getByRole('heading', { name: 'Contract fee schedule (4)' }).waitFor();
    await expect(rates.getByRole('row', { name: /90837/ }).count()).resolves.toBe(1);
    await chooser.setInputFiles(file('none.csv', 'Name,Notes\nA,B\n'));
    await page.getByText('Could not find CPT and Allowed/Rate columns in that CSV.').waitFor();

    const prices = page.getByLabel('Sample prices');
    await prices.getByText(/^99213: \$/).waitFor();
    const before = await prices.textContent();
    await page.getByLabel('Setting & CF (CY 2026)').selectOption({ label: 'Facility · $33.5675 (QPP APM)' });
    await expect.poll(() => prices.textContent()).not.toBe(before);
    const facility = await prices.textContent();
    const localities = await page.getByLabel('MAC Locality (GPCI)').locator('option').allTextContents();
    await page.getByLabel('MAC Locality (GPCI)').selectOption({ label: localities[1]! });
    await expect.poll(() => prices.textContent()).not.toBe(facility);
    expect(facility).toMatch(/99213: \$[\d.,]+ · 99214: \$[\d.,]+ · 99215: \$[\d.,]+ · 90837: \$[\d.,]+ · 97110: \$[\d.,]+ \(29 CPTs built-in\)/);
    expect(problems).toEqual([]);
  });

  it('tells failed and partial imports as such, offers to drop the rates an update repeats, and says what the form lacks', async () => {
    const { page, problems } = await open();
    await tab(page, 'Fee schedules & baselines');
    const chooser = page.getByTestId('fee-chooser');
    const message = (role: 'alert' | 'status', text: string) => page.getByRole(role).filter({ hasText: text });
    const heading = (n: number) => page.getByRole('heading', { name: `Contract fee schedule (${n})` }).waitFor();

    // Nothing imported is a failure; skipped rows are a warning beside what was imported.
    await chooser.setInputFiles(file('none.csv', 'Name,Notes\nA,B\n'));
    const none = message('alert', 'Could not find CPT and Allowed/Rate columns in that CSV.');
    await expect(none.getAttribute('class')).resolves.toContain('text-bad');
    await chooser.setInputFiles(file('fees.csv', 'CPT,Allowed\n90834,-110\n99214,abc\n99213,95.00\n90791,(50.00)\n'));
    const partial = message(
      'alert',
      'Imported 1 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed". ' +
        'No column or line names the payer, so the rates apply to every payer. ' +
        '3 rows skipped: row 2 has an amount not above 0 ("-110"), row 3 has an amount that cannot be read ("abc"), ' +
        'row 5 has an amount that cannot be read ("(50.00)").',
    );
    await expect(partial.getAttribute('class')).resolves.toContain('text-warn');
    await heading(1);

    // An updated schedule: the rate already held for the same payer and CPT still applies until it is removed.
    await chooser.setInputFiles(file('update.csv', 'Payer,CPT,Allowed\n,99213,99.00\nNORTHWIND,90837,150.00\n'));
    const update = message('alert', '1 rate already in the schedule has the same payer, CPT and modifier as an imported one');
    await expect(update.getAttribute('class')).resolves.toContain('text-warn');
    await heading(3);
    expect(await seriousViolations(page), 'a warning with its button').toEqual([]);
    await update.getByRole('button', { name: 'Remove the earlier rate' }).click();
    await message('status', 'Removed 1 earlier rate: pricing uses the imported one now.').waitFor();
    await heading(2);
    const rates = page.locator('table', { has: page.getByRole('columnheader', { name: 'Allowed', exact: true }) });
    await expect(rates.getByRole('row', { name: /99213/ }).allTextContents()).resolves.toEqual(['*99213$99.00✕']);

    // The form says beside each field what keeps it from adding a rate, until the field is corrected.
    const cpt = page.getByLabel('CPT (e.g. 99214)');
    const allowed = page.getByLabel('Allowed $');
    const add = page.getByRole('button', { name: 'Add', exact: true });
    const problemOf = async (input: typeof cpt) => {
      await expect.poll(() => input.getAttribute('aria-invalid')).toBe('true');
      return page.locator(`[id="${await input.getAttribute('aria-describedby')}"]`).textContent();
    };
    await allowed.fill('abc');
    await add.click();
    await expect(problemOf(cpt)).resolves.toBe('Enter a CPT code.');
    await expect(problemOf(allowed)).resolves.toBe('Cannot read "abc" as an amount.');
    expect(await seriousViolations(page), 'the form with its problems').toEqual([]);
    await allowed.fill('-5');
    await expect.poll(() => page.getByText('The allowed amount must be above $0.').count()).toBe(1);
    await cpt.fill('97110');
    await expect.poll(() => cpt.getAttribute('aria-invalid')).toBeNull();
    await expect(allowed.inputValue()).resolves.toBe('-5');
    await allowed.fill('0');
    await add.click();
    await expect(problemOf(allowed)).resolves.toBe('The allowed amount must be above $0.');
    // Typed key by key: the field keeps the focus as its problem goes.
    await allowed.fill('');
    await allowed.pressSequentially('30');
    await expect.poll(() => allowed.getAttribute('aria-invalid')).toBeNull();
    await expect(allowed.inputValue()).resolves.toBe('30');
    await allowed.press('Enter');
    await heading(3);
    await expect(page.getByRole('alert').filter({ hasText: /CPT code|allowed amount|as an amount/ }).count()).resolves.toBe(0);

    // What the card says of one workspace's schedule goes when another workspace is chosen.
    await chooser.setInputFiles(file('again.csv', 'CPT,Allowed\n97110,31.00\n'));
    const again = message('alert', '1 rate already in the schedule has the same payer, CPT and modifier as an imported one');
    await again.waitFor();
    await page.getByRole('button', { name: /^\+ Isolate TIN/ }).click();
    await heading(0);
    await expect(again.count()).resolves.toBe(0);
    await page.getByLabel('Client workspace').selectOption({ label: 'Default Workspace' });
    await heading(4);
    await expect(again.count()).resolves.toBe(0);
    expect(problems).toEqual([]);
  });
});

describe('a fee schedule and the workspace it was chosen in', () => {
  const csv = 'Payer,CPT,Allowed\nNORTHWIND,90837,150.00\nNORTHWIND,99213,95.00\n';
  const heading = (page: Page, n: number) => page.getByRole('heading', { name: `Contract fee schedule (${n})` });
  const workspaceChoice = (page: Page) => page.getByLabel('Client workspace');
  /** The dashboard's count of contract rates of each workspace, by name. */
  const ratesByWorkspace = async (page: Page) => {
    const table = page.getByRole('table', { name: 'Client workspaces' });
    const rows = await table.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent ?? '')));
    return Object.fromEntries(rows.map((cells) => [cells[0]!.replace(/ Active$/, '').trim(), cells[3]]));
  };

  it('lands in that workspace, told there, while another is chosen during the read', async () => {
    const { page, problems } = await open();
    await tab(page, 'Fee schedules & baselines');
    await heading(page, 0).waitFor();
    const release = await holdFileReads(page);
    await page.getByTestId('fee-chooser').setInputFiles(file('fees.csv', csv));
    // Another workspace is chosen while the file is read.
    await page.getByRole('button', { name: /^\+ Isolate TIN/ }).click();
    await page.getByText(/^Isolated to .* \(TIN \d+\):/).waitFor();
    const other = (await workspaceChoice(page).locator('option:checked').textContent())!.replace(/ \(TIN .*\)$/, '');
    await release();
    // The workspace shown keeps its schedule, and the toast says where the file went.
    await page
      .getByRole('status')
      .filter({ hasText: 'fees.csv was read for “Default Workspace”, the workspace it was chosen in: its fee schedule view there says what was imported.' })
      .waitFor();
    await heading(page, 0).waitFor();
    await expect(page.getByText('Imported 2 contracted rates locally (0 bytes uploaded).').count()).resolves.toBe(0);
    // The workspace it was chosen in has the rates, and its card says so.
    await workspaceChoice(page).selectOption({ label: 'Default Workspace' });
    await heading(page, 2).waitFor();
    await page.getByRole('status').filter({ hasText: 'Imported 2 contracted rates locally (0 bytes uploaded).' }).waitFor();
    await tab(page, 'Dashboard');
    await expect(ratesByWorkspace(page)).resolves.toEqual({ 'Default Workspace': '2', [other]: '0' });
    expect(problems).toEqual([]);
  });

  it('is not imported when that workspace is removed during the read, and the page says so', async () => {
    const { page, problems } = await open();
    await page.getByRole('button', { name: /^\+ Isolate TIN/ }).click();
    const other = (await workspaceChoice(page).locator('option:checked').textContent())!.replace(/ \(TIN .*\)$/, '');
    await tab(page, 'Fee schedules & baselines');
    await heading(page, 0).waitFor();
    const release = await holdFileReads(page);
    await page.getByTestId('fee-chooser').setInputFiles(file('fees.csv', csv));
    // Removed from the dashboard while the file is read.
    await tab(page, 'Dashboard');
    await page.getByRole('row', { name: new RegExp(`^${other} Active`) }).getByRole('button', { name: 'Remove' }).click();
    await page.getByRole('status').getByRole('button', { name: 'Undo' }).waitFor();
    await release();
    const told = page.getByRole('alert').filter({
      hasText: `fees.csv: The fee schedule was not imported: the workspace “${other}” it was chosen in was removed.`,
    });
    await told.waitFor();
    await expect(told.evaluate((box) => box.className)).resolves.toContain('text-bad');
    // Taken back, the workspace is as it was: the file went nowhere.
    await page.getByRole('status').getByRole('button', { name: 'Undo' }).click();
    await page.getByRole('status').filter({ hasText: `Restored “${other}” as it was.` }).waitFor();
    await expect(ratesByWorkspace(page)).resolves.toEqual({ 'Default Workspace': '0', [other]: '0' });
    await told.waitFor();
    expect(problems).toEqual([]);
  });
});

describe('fee schedules as their columns say', () => {
  it('reads a schedule as its payer wrote it: windows-1252, its plan above the header, codes with modifiers, a total', async () => {
    const { page, problems } = await open();
    await tab(page, 'Fee schedules & baselines');
    const schedule = Buffer.concat([
      Buffer.from('CPT Fee Schedule - 2026\nHealth Plan: Se'),
      Buffer.from([0xf1]),
      Buffer.from('or Health\nHCPCS,Mod 1,Mod 2,Description,Allowed\nE0114,RR,KH,Crutches rental,12.50\nE0114,RR,KI,Crutches rental,9.40\n' +
        '99213-25,,,Office visit est,95.00\nTOTAL,,,,116.90\n'),
    ]);
    await page.getByTestId('fee-chooser').setInputFiles(file('plan.csv', schedule));
    // The total is no rate: told in the success tone, not warned of.
    const told = page.getByRole('status').filter({
      hasText:
        'Imported 3 contracted rates locally (0 bytes uploaded). Read CPT from "HCPCS", the allowed amount from "Allowed", ' +
        'the modifiers from "Mod 1" and "Mod 2", the note from "Description". The payer from the lines that name it above its rates: ' +
        '"Señor Health" on line 2. Left out 1 total (row 7).',
    });
    await expect(told.getAttribute('class')).resolves.toContain('text-ok');
    const rates = page.locator('table', { has: page.getByRole('columnheader', { name: 'Allowed', exact: true }) });
    await expect(rates.getByRole('row', { name: /E0114|99213/ }).allTextContents()).resolves.toEqual([
      'Señor HealthE0114-RR-KH$12.50✕',
      'Señor HealthE0114-RR-KI$9.40✕',
      'Señor Health99213-25$95.00✕',
    ]);
    expect(problems).toEqual([]);
  });

  it('names the header cell of each column and the rates of a file that repeat an earlier one', async () => {
    const { page, problems } = await open();
    await tab(page, 'Fee schedules & baselines');
    const chooser = page.getByTestId('fee-chooser');
    const heading = (n: number) => page.getByRole('heading', { name: `Contract fee schedule (${n})` }).waitFor();

    // A payer's id beside its name, a code and its type: the name and the code are read.
    await chooser.setInputFiles(file('payer.csv', 'Payer ID,Payer Name,Code Type,CPT Code,Modifier,Allowed Amount\n00590,NORTHWIND,CPT,99213,,95.00\n'));
    const clean = page
      .getByRole('status')
      .filter({
        hasText:
          'Imported 1 contracted rates locally (0 bytes uploaded). Read CPT from "CPT Code", the allowed amount from "Allowed Amount", ' +
          'the payer from "Payer Name", the modifier from "Modifier".',
      });
    await expect(clean.getAttribute('class')).resolves.toContain('text-ok');
    await heading(1);
    const rates = page.locator('table', { has: page.getByRole('columnheader', { name: 'Allowed', exact: true }) });
    await expect(rates.getByRole('row', { name: /99213/ }).allTextContents()).resolves.toEqual(['NORTHWIND99213$95.00✕']);

    // Rates that repeat one another in one file are all kept, and told with their rows.
    await chooser.setInputFiles(file('repeats.csv', 'Payer,CPT,Mod,Allowed\nACME,97110,,31.00\n\nacme,97110,,32.00\nACME,97110,GP,33.00\n'));
    const repeats = page.getByRole('alert').filter({
      hasText:
        'Imported 3 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed", the payer from "Payer", ' +
        'the modifier from "Mod". 1 row repeats the payer, CPT and modifier of an earlier row, whose rate applies: row 4 repeats row 2.',
    });
    await expect(repeats.getAttribute('class')).resolves.toContain('text-warn');
    await heading(4);
    expect(await seriousViolations(page), 'a repeated rate told').toEqual([]);
    expect(problems).toEqual([]);
  });
});

describe('trends', () => {
  it('keeps one snapshot per month, the later one, beside the months of the files loaded next', async () => {
    const { page, problems } = await open();
    await tab(page, 'Trends');
    const save = page.getByRole('button', { name: 'Save monthly snapshot to workspace' });
    // Saved once the engine has counted the work items of the analysis shown; until then the page asks to try again.
    const saveSnapshot = () =>
      expect
        .poll(async () => {
          await save.click();
          return page.getByText(/^The snapshot was not saved/).count();
        })
        .toBe(0);
    // The snapshot holds the whole analysis's suspected total: every live month's together.
    const cents = (text: string) => Math.round(Number(text.replace(/[$,]/g, '')) * 100);
    const suspectedTotal = async () =>
      (await page.locator('tbody tr td:nth-child(7)').allTextContents()).reduce((sum, t) => sum + cents(t), 0);
    const lastRow = page.locator('tbody tr').last();
    await lastRow.waitFor();
    const month = (await lastRow.locator('td').first().textContent())!;
    const first = await suspectedTotal();
    await saveSnapshot();

    // A contract rate far above what was paid makes more recoverable; the second save replaces the first.
    await tab(page, 'Fee schedules & baselines');
    await page.getByLabel('CPT (e.g. 99214)').fill('90837');
    await page.getByLabel('Allowed $').fill('900');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await tab(page, 'Trends');
    // The table shows the analysis under the new rate.
    await expect.poll(suspectedTotal).not.toBe(first);
    const suspected = await suspectedTotal();
    await saveSnapshot();

    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.getByTestId('file-chooser').setInputFiles({ name: 'era.835', mimeType: 'text/plain', buffer: remit() });
    await tab(page, 'Trends');
    const rows = page.locator('tbody tr', { hasText: month });
    await rows.first().waitFor();
    await expect(rows.count()).resolves.toBe(1);
    const cells = await rows.first().locator('td').allTextContents();
    expect(cents(cells[6]!)).toBe(suspected);
    expect(cells[7]).toBe('$0.00');
    // The new file's own months come in beside it once its analysis is shown.
    await expect.poll(() => page.locator('tbody tr').count()).toBeGreaterThan(1);
    expect(problems).toEqual([]);
  });
});

describe('code library', () => {
  it('counts both tables, searches both, and filters only the CARCs', async () => {
    const { page, problems } = await open();
    await tab(page, 'Code library');
    await page.getByRole('heading', { name: 'CARC (369 of 369)' }).waitFor();
    await page.getByRole('heading', { name: 'RARC (1112 of 1112)' }).waitFor();
    await page.getByText('Showing first 200 of 1112 bundled RARCs — type a code or keyword above to search all 1112.').waitFor();
    await expect(page.getByLabel('RARC codes').locator('li').count()).resolves.toBe(200);

    const search = page.getByLabel('Search a code or keyword');
    await search.fill('n290');
    await page.getByLabel('RARC codes').getByText('N290', { exact: true }).waitFor();
    await expect(page.getByText(/^Showing first/).count()).resolves.toBe(0);
    await search.fill('45');
    const carcs = page.getByLabel('CARC codes');
    await carcs.locator('strong', { hasText: /^145$/ }).waitFor();
    await carcs.locator('strong', { hasText: /^45$/ }).waitFor();

    await search.fill('');
    await page.getByLabel('Filter by CAQH CORE scenario').selectOption({ label: 'CORE Scenario 3: Prior Auth / Referral' });
    const heading = await page.getByRole('heading', { name: /^CARC \(/ }).textContent();
    const shown = Number(heading!.match(/\((\d+) of/)![1]);
    expect(shown).toBeGreaterThan(0);
    expect(shown).toBeLessThan(369);
    await expect(carcs.getByText('CORE Scenario 3: Prior Auth / Referral').count()).resolves.toBe(shown);
    await page.getByRole('heading', { name: 'RARC (1112 of 1112)' }).waitFor();
    expect(problems).toEqual([]);
  });
});

describe('the export-layout editor', () => {
  it('keeps to 25 layouts and exports a CSV with the chosen columns in their order', async () => {
    const { page, problems } = await open();
    await page.getByRole('button', { name: 'Custom CSV Layouts' }).click();
    const dialog = page.getByRole('dialog', { name: 'Custom Export Column Layouts' });
    await dialog.getByText('(3/25 used)').waitFor();
    // The caption reads as written, not set in capitals.
    await expect(dialog.getByRole('heading', { name: 'Saved templates' }).innerText()).resolves.toBe('Saved templates');
    // From the keyboard, the focus stays on the button of the column it moved: two presses move it two places.
    const fields = () => dialog.locator('tbody tr td:nth-child(2)').allTextContents();
    const [first, second, third] = await fields();
    await dialog.getByRole('button', { name: 'Move down' }).first().focus();
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await fields()).slice(0, 3)).toEqual([second, first, third]);
    await page.keyboard.press('Enter');
    await expect.poll(async () => (await fields()).slice(0, 3)).toEqual([second, third, first]);
    for (let n = 4; n <= 24; n += 1) await dialog.getByRole('button', { name: '+ Lines' }).click();
    await dialog.getByText('(24/25 used)').waitFor();
    await dialog.getByRole('button', { name: '+ Claims' }).click();
    await dialog.getByText('(25/25 used)').waitFor();
    await expect(dialog.getByLabel('Template name').inputValue()).resolves.toBe('Custom claims layout #25');
    for (const name of ['+ Lines', '+ Claims', '+ Queue', 'Duplicate']) await expect(dialog.getByRole('button', { name }).isDisabled()).resolves.toBe(true);
    const ids = await page.evaluate(() => document.querySelectorAll('[aria-label="Saved templates"] li').length);
    expect(ids).toBe(25);

    await dialog.getByLabel('Template name').fill('Aging / Q1 (final)');
    const use = dialog.getByRole('checkbox');
    const columns = await use.count();
    for (let i = 3; i < columns; i += 1) await use.nth(i).uncheck();
    await dialog.getByText(`3 of ${columns} columns enabled · Original identifiers`).waitFor();
    const headers = await Promise.all([0, 1, 2].map((i) => dialog.getByRole('textbox', { name: /^Header of / }).nth(i).inputValue()));
    await expect(dialog.getByRole('button', { name: 'Move up' }).first().isDisabled()).resolves.toBe(true);
    await expect(dialog.getByRole('button', { name: 'Move down' }).last().isDisabled()).resolves.toBe(true);
    await dialog.getByRole('button', { name: 'Move down' }).first().click();
    await dialog.getByRole('textbox', { name: /^Header of / }).nth(2).fill('Third');

    const csv = await saved(page, () => dialog.getByRole('button', { name: 'Export CSV with “Aging / Q1 (final)”' }).click());
    expect(csv.name).toBe(`quorvane_aging_q1_final_${today()}.csv`);
    const lines = csv.text.replace(/^\uFEFF/, '').split('\r\n').filter(Boolean);
    expect(lines[0]).toBe([headers[1], headers[0], 'Third'].join(','));
    expect(lines.length).toBe(55);

    for (let i = 0; i < 3; i += 1) await use.nth(i).uncheck();
    await expect(dialog.getByRole('button', { name: /^Export CSV with/ }).isDisabled()).resolves.toBe(true);
    await use.nth(0).check();
    await expect(dialog.getByRole('button', { name: /^Export CSV with/ }).isDisabled()).resolves.toBe(false);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    expect(problems).toEqual([]);
  });
});

describe('accessibility', () => {
  it.each(['light', 'dark'] as const)('finds no serious violation on the views and the dialog (%s)', async (colorScheme) => {
    const { page, problems } = await open({ colorScheme });
    // Each view is checked once it shows its content.
    const shown = {
      'Payments & bank': page.getByRole('button', { name: 'Copy journal entry' }).first(),
      'Fee schedules & baselines': page.getByLabel('Sample prices').getByText(/^99213: \$/),
      Trends: page.locator('tbody tr').first(),
      'Code library': page.getByRole('heading', { name: 'RARC (1112 of 1112)' }),
    };
    for (const [name, content] of Object.entries(shown)) {
      await tab(page, name);
      await content.waitFor();
      expect(await seriousViolations(page), name).toEqual([]);
    }
    await page.getByRole('button', { name: 'Custom CSV Layouts' }).click();
    await page.getByRole('dialog').waitFor();
    expect(await seriousViolations(page), 'layout editor').toEqual([]);
    expect(problems).toEqual([]);
  });
});
