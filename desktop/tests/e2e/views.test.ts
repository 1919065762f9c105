// The dashboard, the recovery queue, the claims browser and the claim drawer in
// the built page, in Debian's Chromium: the tab list and its keys, the tie-out,
// working items (status, amounts, the open count, an amount that is none told),
// removed workspaces taken back from the toast (two in a row, the focus going
// to the workspace list as it ends), the focus given back as a
// dialog closes, the layout editor asking for a name, masked tokens found by the
// search, the paging of a thousand claims, the drawer's segments and Escape;
// axe-core finds no serious or critical violation on any of them in either
// colour scheme. The console stays free of errors throughout.
import { describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { seriousViolations } from './axe';
import { pageProblems } from './browser';
import { download, drop, fixture, remit, serveBuiltPage } from './page_helpers';
import { manyClaimsRemit } from './remit_text';

const served = serveBuiltPage();

async function open(query: string, colorScheme: 'light' | 'dark' = 'light', { clock = false } = {}) {
  // axe reads the page through its own context.
  const context = await served.browser.newContext({ viewport: { width: 1360, height: 880 }, acceptDownloads: true, colorScheme });
  const page = await context.newPage();
  const problems = pageProblems(page);
  // The page's timers on a clock the test moves on.
  if (clock) await page.clock.install();
  await page.goto(served.base + query);
  return { page, problems };
}

/** Adds client workspaces from the dashboard, each becoming the active one. */
async function addClients(page: Page, clients: readonly string[]) {
  await tab(page, 'Dashboard').click();
  const name = page.getByRole('textbox', { name: 'Client practice name' });
  for (const client of clients) {
    await name.fill(client);
    await page.getByRole('button', { name: '+ Add client' }).click();
    await page.getByRole('row', { name: new RegExp(`^${client} Active`) }).waitFor();
  }
}

const tab = (page: Page, name: string | RegExp) => page.getByRole('tablist', { name: 'Workbench views' }).getByRole('tab', { name });
const queueTab = (page: Page) => tab(page, /^Recovery queue \(\d+\)$/);
const openCount = async (page: Page) => Number((await queueTab(page).textContent())!.match(/\((\d+)\)/)![1]);
const queueTable = (page: Page) => page.getByRole('table', { name: 'Recovery queue' });
const claimsTable = (page: Page) => page.getByRole('table', { name: 'Claims' });
/** The queue's row of the item at a position (from 1). */
const queueRow = (page: Page, position: number) =>
  queueTable(page).locator('tr', { has: page.getByRole('button', { name: `Item ${position}`, exact: true }) });
/** The first line (the PCN) of the row's "PCN / Patient" cell. */
const queuePcn = (page: Page, position: number) => queueRow(page, position).locator('td:nth-child(4) > div').first();
const statusOf = (page: Page, position: number) => queueRow(page, position).getByLabel('Work status');

async function expectAccessible(page: Page, where: string) {
  expect(await seriousViolations(page), where).toEqual([]);
}

const text = (locator: Locator) => locator.textContent().then((t) => t ?? '');

describe('the views over the sample data', () => {
  it('keep the tab order, move along the tabs with the arrow keys, and tie out on the dashboard', async () => {
    const { page, problems } = await open('?demo=1');
    const tabs = page.getByRole('tablist', { name: 'Workbench views' }).getByRole('tab');
    await queueTab(page).waitFor();
    expect(await tabs.allTextContents()).toEqual([
      'Dashboard',
      expect.stringMatching(/^Recovery queue \(\d+\)$/),
      'Claims',
      'Payments & bank',
      'Fee schedules & baselines',
      'Trends',
      'Code library',
      'Settings & vault',
    ]);
    await tab(page, 'Dashboard').click();
    const selected = () => text(page.getByRole('tab', { selected: true }));
    await page.keyboard.press('ArrowLeft');
    await expect.poll(selected).toBe('Settings & vault');
    // The focus moves to the next tab just after the key is handled: each press waits for the tab it chose.
    await page.keyboard.press('ArrowRight');
    await expect.poll(selected).toBe('Dashboard');
    await page.keyboard.press('ArrowRight');
    await expect.poll(selected).toMatch(/^Recovery queue/);
    await queueTable(page).waitFor();
    await page.keyboard.press('ArrowLeft');
    await expect.poll(selected).toBe('Dashboard');

    await page.getByText('Balanced ✓').waitFor();
    await page.getByText('3 payments · 2 warnings').waitFor();
    expect(await text(page.getByRole('heading', { name: /^Systemic denial/ }))).toBe('Systemic denial & downcoding patterns (1)');
    // Nine item types, with or without items.
    expect(await page.getByRole('table').first().locator('tbody tr').count()).toBe(9);
    const alert = page.getByRole('alert').filter({ hasText: 'deadline alert' });
    expect(await text(alert)).toMatch(/^⚠ Appeal & timely-filing deadline alert: \d+ open items? due within 30 days/);
    await expectAccessible(page, 'dashboard');

    // Client workspaces: a blank name cannot be added; the new one is active; "Remove" only while two exist.
    const name = page.getByRole('textbox', { name: 'Client practice name' });
    await name.fill('   ');
    expect(await page.getByRole('button', { name: '+ Add client' }).isDisabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Remove' }).count()).toBe(0);
    await name.fill(' Summit PT ');
    await page.getByRole('button', { name: '+ Add client' }).click();
    expect(await name.inputValue()).toBe('');
    const portfolio = page.getByRole('heading', { name: 'Multi-client TIN portfolio (2)' });
    await portfolio.waitFor();
    await page.getByRole('row', { name: /^Summit PT Active/ }).waitFor();
    expect(await page.getByRole('button', { name: 'Switch →' }).count()).toBe(1);
    await page.getByRole('row', { name: /^Summit PT Active/ }).getByRole('button', { name: 'Remove' }).click();
    await page.getByRole('heading', { name: 'Multi-client TIN portfolio (1)' }).waitFor();
    expect(await page.getByRole('button', { name: 'Remove' }).count()).toBe(0);

    // A pattern's "Filter queue →" hands its search to the queue.
    await page.getByRole('button', { name: 'Filter queue →' }).click();
    expect(await page.getByRole('searchbox', { name: 'Search the queue' }).inputValue()).not.toBe('');
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('work items: a status lowers the open count at once, amounts round and set the status, letters change nothing', async () => {
    const { page, problems } = await open('?demo=1');
    await queueTab(page).click();
    await queuePcn(page, 1).waitFor();
    const before = await openCount(page);
    const first = await text(queuePcn(page, 1));

    // Marked recovered: gone from the open items, counted out of the tab's label.
    await statusOf(page, 1).selectOption('recovered');
    await expect.poll(() => openCount(page)).toBe(before - 1);
    await expect.poll(() => text(queuePcn(page, 1))).not.toBe(first);
    const status = page.getByRole('combobox', { name: 'Status', exact: true });
    await status.selectOption('recovered');
    await expect.poll(() => text(queuePcn(page, 1))).toBe(first);
    await expect.poll(() => text(page.getByTestId('queue-totals'))).toMatch(/^1 item · /);

    // An amount typed with a third decimal rounds half up, and marks a new entry recovered.
    await status.selectOption('all');
    await page.getByRole('button', { name: 'Item 2', exact: true }).click();
    const recovered = page.getByLabel('Actual recovered ($)');
    await recovered.fill('12.345');
    await recovered.blur();
    await expect.poll(() => statusOf(page, 2).inputValue()).toBe('recovered');
    await expect.poll(() => openCount(page)).toBe(before - 2);
    // Letters change nothing, and the field says so until it is emptied (or holds an amount).
    await page.getByRole('button', { name: 'Item 3', exact: true }).click();
    const confirmed = page.getByLabel('Confirmed variance ($)');
    await confirmed.fill('abc');
    await confirmed.blur();
    await page.getByRole('alert').filter({ hasText: 'Not a dollar amount: nothing was stored.' }).waitFor();
    expect(await confirmed.getAttribute('aria-invalid')).toBe('true');
    expect(await confirmed.evaluate((field) => document.getElementById(field.getAttribute('aria-describedby')!)?.textContent)).toBe(
      'Not a dollar amount: nothing was stored.',
    );
    expect(await confirmed.inputValue()).toBe('abc');
    await confirmed.fill('');
    expect(await confirmed.getAttribute('aria-invalid')).toBeNull();
    expect(await page.getByText('Not a dollar amount: nothing was stored.').count()).toBe(0);
    await page.getByRole('button', { name: 'Item 2', exact: true }).click();
    expect(await page.getByLabel('Actual recovered ($)').inputValue()).toBe('12.35');
    expect(await statusOf(page, 3).inputValue()).toBe('todo');
    await expectAccessible(page, 'queue with an expanded item');

    const letter = await download(page, () => page.getByRole('button', { name: 'Appeal .pdf' }).click());
    expect(letter.name).toMatch(/^quorvane_appeal_[A-Za-z0-9_-]+\.pdf$/);
    expect(letter.head.toString()).toBe('%PDF');

    await tab(page, 'Dashboard').click();
    await page.getByText('2 items marked recovered').waitFor();
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('find a masked PCN and a takeback reference by their tokens; say when nothing matches', async () => {
    const { page, problems } = await open('?demo=1');
    await page.getByRole('switch', { name: 'Mask patient PHI' }).click();
    await queueTab(page).click();
    const search = page.getByRole('searchbox', { name: 'Search the queue' });
    await page.getByRole('combobox', { name: 'Type' }).selectOption('plb');
    await queuePcn(page, 1).waitFor();
    const references = await queueTable(page).locator('tbody tr[aria-rowindex] td:nth-child(4) > div:first-child').allTextContents();
    const token = references.find((r) => r !== '—')!;
    expect(token).toMatch(/^ICN-/);
    // A takeback bills nothing: its "Billed" cell is empty.
    expect(await text(queueRow(page, 1).locator('td:nth-child(6)'))).toBe('—');
    // An item past its deadline recovers nothing without proof of timely filing.
    await page.getByRole('combobox', { name: 'Type' }).selectOption('ghost_ar');
    const expired = queueTable(page).locator('tr', { hasText: 'Needs 277CA proof' }).first();
    expect(await text(expired.locator('td:nth-child(8)'))).toBe('$0.00Needs 277CA proof');
    expect(await text(expired.locator('td:nth-child(9)'))).toMatch(/^Expired \d+d ago/);
    await page.getByRole('combobox', { name: 'Type' }).selectOption('all');
    await search.fill(token);
    await expect.poll(() => text(queuePcn(page, 1))).toBe(token);

    await search.fill('');
    await expect.poll(() => text(queuePcn(page, 1))).toMatch(/^PCN-/);
    const pcn = await text(queuePcn(page, 1));
    await search.fill(pcn);
    await expect.poll(() => text(page.getByTestId('queue-totals'))).toMatch(/^1 item · /);

    await search.fill('no such item');
    await queueTable(page).getByText('No items match these filters.').waitFor();
    await page.getByRole('button', { name: 'Clear filter' }).click();
    await expect.poll(() => search.inputValue()).toBe('');
    expect(await page.getByRole('button', { name: 'Clear filter' }).count()).toBe(0);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('open a claim in the drawer with its masked identifiers and raw segments, close it with Escape', async () => {
    const { page, problems } = await open('?demo=1');
    await tab(page, 'Claims').click();
    await page.getByTestId('claims-count').filter({ hasText: '54 claims' }).waitFor();
    await claimsTable(page).getByRole('button').first().click();
    const drawer = page.getByRole('dialog', { name: /^Claim DMO/ });
    await drawer.waitFor();
    const footer = await text(drawer.getByText(/ · segments \d+–\d+$/));
    const [, from, to] = footer.match(/segments (\d+)–(\d+)$/)!;
    const numbers = await drawer.locator('ol li > span:first-child').allTextContents();
    expect(numbers[0]).toBe(from);
    expect(numbers.at(-1)).toBe(to);
    await expectAccessible(page, 'claim drawer');
    await page.keyboard.press('Escape');
    await expect.poll(() => drawer.count()).toBe(0);

    await page.getByRole('switch', { name: 'Mask patient PHI' }).click();
    await claimsTable(page).getByRole('button', { name: /^PCN-/ }).first().click();
    const masked = page.getByRole('dialog', { name: /^Claim PCN-/ });
    await masked.getByText('redacted', { exact: true }).waitFor();
    expect(await text(masked.locator('ol'))).not.toMatch(/DMO\d/);
    await masked.getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => masked.count()).toBe(0);

    await page.getByRole('searchbox', { name: 'Search claims' }).fill('no such claim');
    await page.getByTestId('claims-count').filter({ hasText: '0 claims' }).waitFor();
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('take a removed workspace back by "Undo" in the toast, from the keyboard: its place, its items and rates, and the active one', async () => {
    const { page, problems } = await open('?demo=1');
    await addClients(page, ['Summit PT', 'Harbor OT']);
    await page.getByRole('row', { name: /^Summit PT / }).getByRole('button', { name: 'Switch →' }).click();
    // Summit PT tracks an item and holds a contract rate.
    await queueTab(page).click();
    await statusOf(page, 1).selectOption('appealed');
    await tab(page, 'Fee schedules & baselines').click();
    await page.getByRole('textbox', { name: 'CPT (e.g. 99214)' }).fill('99213');
    await page.getByRole('textbox', { name: 'Allowed $' }).fill('95');
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByRole('heading', { name: 'Contract fee schedule (1)' }).waitFor();
    await tab(page, 'Dashboard').click();
    const portfolio = page.getByRole('table').filter({ has: page.getByRole('columnheader', { name: 'Client workspace' }) });
    const rows = () => portfolio.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.querySelectorAll('td')].slice(0, 5).map((td) => td.textContent)));
    const before = await rows();
    expect(before.map((row) => row[0])).toEqual(['Default Workspace ', 'Summit PT Active', 'Harbor OT ']);
    expect(before[1]!.slice(2)).toEqual(['1', '1', '0']);
    const workspace = page.getByRole('combobox', { name: 'Client workspace' });
    const activeName = () => workspace.locator('option:checked').textContent();

    await page.getByRole('row', { name: /^Summit PT Active/ }).getByRole('button', { name: 'Remove' }).click();
    const removed = page.getByRole('status').filter({ hasText: 'Removed “Summit PT” with its tracked items, notes, fee schedule and snapshots.' });
    const undo = removed.getByRole('button', { name: 'Undo' });
    await undo.waitFor();
    expect((await rows()).map((row) => row[0])).toEqual(['Default Workspace Active', 'Harbor OT ']);
    // The button that removed it went with its row: the focus is on "Undo".
    await expect.poll(() => undo.evaluate((button) => button === document.activeElement)).toBe(true);
    await page.keyboard.press('Enter');
    await page.getByRole('status').filter({ hasText: 'Restored “Summit PT” as it was.' }).waitFor();
    expect(await rows()).toEqual(before);
    expect(await activeName()).toBe('Summit PT');
    expect(await page.getByRole('button', { name: 'Undo' }).count()).toBe(0);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('keep each of two removals in a row undoable while the toast shows; the focus goes to the workspace list as the toast ends', async () => {
    // The toast's end on a clock the test moves on.
    const { page, problems } = await open('?demo=1', 'light', { clock: true });
    await addClients(page, ['Summit PT', 'Harbor OT']);
    const list = page.getByRole('table', { name: 'Client workspaces' });
    const names = () => list.locator('tbody tr td:first-child').allTextContents();
    const undo = (client: string) => page.getByRole('status').getByRole('button', { name: `Undo: take “${client}” back` });
    const focused = (locator: Locator) => locator.evaluate((element) => element === document.activeElement);
    const remove = (client: string) => page.getByRole('row', { name: new RegExp(`^${client} `) }).getByRole('button', { name: 'Remove' }).click();

    // Two removals in a row: each keeps its line and its "Undo", the second having the focus.
    await remove('Summit PT');
    await undo('Summit PT').waitFor();
    await remove('Harbor OT');
    await undo('Harbor OT').waitFor();
    expect(await undo('Summit PT').count()).toBe(1);
    const lines = await page.getByRole('status').locator('p').allTextContents();
    expect(lines).toEqual([
      'Removed “Summit PT” with its tracked items, notes, fee schedule and snapshots.Undo',
      'Removed “Harbor OT” with its tracked items, notes, fee schedule and snapshots.Undo',
    ]);
    await expect.poll(() => focused(undo('Harbor OT'))).toBe(true);
    expect(await names()).toEqual(['Default Workspace Active']);

    // Taken back from the keyboard, one after the other, each to its place; the focus
    // goes to the "Undo" left, then, with none left, to the workspace list.
    await page.keyboard.press('Enter');
    await page.getByRole('status').filter({ hasText: 'Restored “Harbor OT” as it was.' }).waitFor();
    await expect.poll(() => focused(undo('Summit PT'))).toBe(true);
    await page.keyboard.press('Enter');
    await page.getByRole('status').filter({ hasText: 'Restored “Summit PT” as it was.' }).waitFor();
    expect(await names()).toEqual(['Default Workspace ', 'Summit PT ', 'Harbor OT Active']);
    await expect.poll(() => focused(list)).toBe(true);

    // A removal not taken back: when its toast ends, the focus is on the workspace list, not the page's body.
    await remove('Summit PT');
    await expect.poll(() => focused(undo('Summit PT'))).toBe(true);
    await page.clock.fastForward(8000);
    await expect.poll(() => undo('Summit PT').count()).toBe(0);
    await expect.poll(() => focused(list)).toBe(true);
    expect(await names()).toEqual(['Default Workspace ', 'Harbor OT Active']);
    expect(await seriousViolations(page), 'the workspace list with the focus').toEqual([]);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('give the focus back to what opened a dialog as it closes; the layout editor asks for a name', async () => {
    const { page, problems } = await open('?demo=1');
    const focused = (locator: Locator) => locator.evaluate((element) => element === document.activeElement);
    // The claim drawer, opened from the keyboard and closed with Escape.
    await tab(page, 'Claims').click();
    const pcn = claimsTable(page).getByRole('button').first();
    await pcn.focus();
    await page.keyboard.press('Enter');
    const drawer = page.getByRole('dialog', { name: /^Claim / });
    await drawer.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => drawer.count()).toBe(0);
    await expect.poll(() => focused(pcn)).toBe(true);

    // "Custom CSV Layouts", closed by its "Close" button. An empty name is asked for.
    const layouts = page.getByRole('button', { name: 'Custom CSV Layouts' });
    await layouts.click();
    const editor = page.getByRole('dialog', { name: 'Custom Export Column Layouts' });
    const layoutName = editor.getByRole('textbox', { name: 'Template name' });
    await layoutName.fill('');
    expect(await layoutName.getAttribute('aria-invalid')).toBe('true');
    expect(await layoutName.evaluate((field) => document.getElementById(field.getAttribute('aria-describedby')!)?.textContent)).toBe(
      'A layout needs a name.',
    );
    await editor.getByRole('list', { name: 'Saved templates' }).getByText('Unnamed layout').waitFor();
    await layoutName.fill('Aging');
    expect(await layoutName.getAttribute('aria-invalid')).toBeNull();
    await editor.getByRole('list', { name: 'Saved templates' }).getByText('Aging', { exact: true }).waitFor();
    await editor.getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => editor.count()).toBe(0);
    await expect.poll(() => focused(layouts)).toBe(true);

    // The mapping dialog opens by itself on a dropped CSV: the focus goes back to where it was.
    // (A file of the user's own, so the sample data's workbench does not give way to it.)
    await page.goto(served.base);
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [{ name: 'era.835', bytes: remit() }]);
    const addFiles = page.getByRole('button', { name: '+ Add files' });
    await tab(page, 'Dashboard').waitFor();
    await addFiles.focus();
    await drop(page, [{ name: 'tebra_charges.csv', bytes: fixture('pm_csv/tebra_charges.csv') }]);
    const mapping = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    await mapping.getByRole('button', { name: 'Use these columns' }).click();
    await expect.poll(() => mapping.count()).toBe(0);
    await expect.poll(() => focused(addFiles)).toBe(true);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  // Files chosen on the landing page: its button is gone once they are read,
  // so the dialog they opened gives the focus to the workbench's control for
  // adding files, whichever way it closes. A practice export chosen alone is
  // converted after the dialog closes: the focus waits for the workbench.
  it.each([
    ['Use these columns', 'with the sample remittances', true],
    ['Escape', 'with the sample remittances', true],
    ['Use these columns', 'alone', false],
  ] as const)('give the focus to "+ Add files" after "%s" in the mapping dialog of files chosen on the landing page (%s)', async (close, _with, remits) => {
    const { page, problems } = await open('');
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    const chosen = [{ name: 'tebra_charges.csv', mimeType: 'text/csv', buffer: fixture('pm_csv/tebra_charges.csv') }];
    if (remits) chosen.unshift({ name: 'era.835', mimeType: 'text/plain', buffer: remit() });
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Choose files to audit' }).click();
    await (await chooser).setFiles(chosen);
    const mapping = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    await mapping.waitFor();
    if (close === 'Escape') await page.keyboard.press('Escape');
    else await mapping.getByRole('button', { name: close }).click();
    await expect.poll(() => mapping.count()).toBe(0);
    const addFiles = page.getByRole('button', { name: '+ Add files' });
    await tab(page, 'Dashboard').waitFor();
    await expect.poll(() => addFiles.evaluate((element) => element === document.activeElement)).toBe(true);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it.each(['light', 'dark'] as const)('have no serious accessibility violation in the %s scheme', async (scheme) => {
    const { page, problems } = await open('?demo=1', scheme);
    await tab(page, 'Dashboard').click();
    await page.getByText('Balanced ✓').waitFor();
    await expectAccessible(page, `dashboard, ${scheme}`);
    await queueTab(page).click();
    await page.getByRole('button', { name: 'Item 1', exact: true }).click();
    await page.getByText('Next step:').waitFor();
    await expectAccessible(page, `queue, ${scheme}`);
    await tab(page, 'Claims').click();
    await claimsTable(page).getByRole('button').first().waitFor();
    await expectAccessible(page, `claims, ${scheme}`);
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

describe('the claims browser over a thousand claims', () => {
  it('shows 200 rows, then 500 more a press, and numbers a claim\'s segments from 1', async () => {
    const { page, problems } = await open('');
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [{ name: 'thousand.835', bytes: manyClaimsRemit(1000) }]);
    await tab(page, 'Claims').click();
    await page.getByTestId('claims-count').filter({ hasText: '1000 claims' }).waitFor();
    const rows = async () => Number(await claimsTable(page).getAttribute('aria-rowcount')) - 1;
    expect(await rows()).toBe(200);
    await page.getByRole('button', { name: 'Show more (800 remaining)' }).click();
    expect(await rows()).toBe(700);
    await page.getByRole('button', { name: 'Show more (300 remaining)' }).click();
    expect(await rows()).toBe(1000);
    expect(await page.getByRole('button', { name: /^Show more/ }).count()).toBe(0);
    // Scrolled to the end, the last claims are read and drawn; the rest are not in the page.
    await claimsTable(page).evaluate((table) => table.parentElement!.scrollTo(0, table.parentElement!.scrollHeight));
    await claimsTable(page).getByRole('button', { name: 'PCN0999' }).waitFor();
    expect(await claimsTable(page).locator('tbody tr[aria-rowindex]').count()).toBeLessThan(100);

    // Claim 5 holds the file's segments 40 to 45, counted from 0.
    await page.getByRole('searchbox', { name: 'Search claims' }).fill('pcn0005');
    await page.getByTestId('claims-count').filter({ hasText: /^1 claim$/ }).waitFor();
    await claimsTable(page).getByRole('button', { name: 'PCN0005' }).click();
    const drawer = page.getByRole('dialog', { name: 'Claim PCN0005' });
    await drawer.getByText('thousand.835 · segments 41–46').waitFor();
    expect(await drawer.locator('ol li > span:first-child').allTextContents()).toEqual(['41', '42', '43', '44', '45', '46']);
    await page.keyboard.press('Escape');
    await expect.poll(() => drawer.count()).toBe(0);
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

describe('a long recovery queue', () => {
  it('keeps an amount typed into an item that is scrolled out of the list before the field loses focus', async () => {
    const { page, problems } = await open('');
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [{ name: 'denied.835', bytes: manyClaimsRemit(300, { denied: true }) }]);
    await queueTab(page).click();
    await page.getByRole('button', { name: 'Item 1', exact: true }).click();
    await page.getByLabel('Confirmed variance ($)').fill('5');
    // The wheel scrolls the list with the field still focused, until the item's row is no longer drawn.
    const scroller = queueTable(page).locator('xpath=..');
    await scroller.hover();
    while ((await page.getByRole('button', { name: 'Item 1', exact: true }).count()) > 0) await page.mouse.wheel(0, 1500);
    await scroller.evaluate((element) => element.scrollTo(0, 0));
    await expect.poll(() => statusOf(page, 1).inputValue()).toBe('confirmed');
    expect(await page.getByLabel('Confirmed variance ($)').inputValue()).toBe('5.00');
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

describe('the queue across workspaces', () => {
  it('falls back to all payers when the chosen payer is not in the new workspace\'s analysis', async () => {
    const { page, problems } = await open('');
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    const other = manyClaimsRemit(2, { denied: true }).replace('N1*PR*ACME HEALTH PLAN', 'N1*PR*BETA MUTUAL').replace('REF*TJ*990000001', 'REF*TJ*990000002');
    await drop(page, [
      { name: 'acme.835', bytes: manyClaimsRemit(3, { denied: true }) },
      { name: 'beta.835', bytes: other },
    ]);
    await queueTab(page).click();
    const payer = page.getByRole('combobox', { name: 'Payer' });
    const totals = page.getByTestId('queue-totals');
    await expect.poll(() => text(totals)).toMatch(/^5 items/);
    // The payer left out of the workspace about to be made.
    const isolate = page.getByRole('button', { name: /^\+ Isolate TIN / });
    const lost = (await text(isolate)).includes('990000001') ? 'BETA MUTUAL' : 'ACME HEALTH PLAN';
    await payer.selectOption(lost);
    await expect.poll(() => text(totals)).toMatch(/^[23] items/);
    await isolate.click();
    await expect.poll(() => payer.inputValue()).toBe('all');
    await expect.poll(() => text(totals)).toMatch(/^[23] items/);
    expect(await page.getByText('No items match these filters.').count()).toBe(0);
    expect(await queueTab(page).getAttribute('aria-selected')).toBe('true');
    expect(problems).toEqual([]);
    await page.context().close();
  });
});
