// The pure parts of the fee-schedule view, the layout editor and the code
// library: the rate a form adds and why it adds none, what a fee CSV import
// says and the earlier rates it duplicates, the Medicare choices and sample prices
// (priced by the WebAssembly build), the layout edits with their limit and
// unique ids, the layout file names, and the code lists.
import { describe, expect, it } from 'vitest';
import { loadEngine, type ExportLayout } from '../../src/engine/facade';
import { exportFileName, layoutSlug, MAX_FILE_NAME_BYTES } from '../../src/app/save_export';
import {
  earlierRates,
  earlierRatesText,
  emptyFeeForm,
  feeFormProblems,
  feeImportMessage,
  feeRowFromForm,
  mpfsSettingChoices,
  mpfsSettingLabel,
  mpfsSettingOf,
  removedRatesText,
  samplePrices,
} from '../../src/views/fee_schedules/fee_model';
import { addLayout, deleteLayout, duplicateLayout, MAX_LAYOUTS, moveColumn, updateLayout, uniqueLayoutId } from '../../src/views/layouts/layout_edits';
import { codeLists, RARC_PREVIEW } from '../../src/views/codes/code_filter';

const engine = await loadEngine();
const money = (text: string) => {
  try {
    return engine.parseMoney(text);
  } catch {
    return null;
  }
};

describe('a contract rate from the form', () => {
  it.each([
    ['blank payer, padded CPT, lower-case modifier', { payer: '  ', cpt: ' 99214 ', modifier: 'gt', allowed: '$1,234.5' }, { id: 'fs-7', payerPattern: '*', procedure: '99214', modifier: 'GT', allowedCents: 123450 }, {}],
    ['no modifier', { payer: ' Acme ', cpt: 'g0439', modifier: ' ', allowed: '10' }, { id: 'fs-7', payerPattern: 'Acme', procedure: 'G0439', allowedCents: 1000 }, {}],
    ['a zero amount', { ...emptyFeeForm, cpt: '99213', allowed: '0' }, null, { allowed: 'The allowed amount must be above $0.' }],
    ['a negative amount', { ...emptyFeeForm, cpt: '99213', allowed: '-5' }, null, { allowed: 'The allowed amount must be above $0.' }],
    ['letters for the amount', { ...emptyFeeForm, cpt: '99213', allowed: ' abc ' }, null, { allowed: 'Cannot read "abc" as an amount.' }],
    ['a blank CPT and amount', { ...emptyFeeForm, cpt: '   ', allowed: '' }, null, { cpt: 'Enter a CPT code.', allowed: 'Enter the allowed amount.' }],
  ])('%s', (_, form, row, problems) => {
    expect(feeRowFromForm(form, money(form.allowed), 7)).toEqual(row);
    expect(feeFormProblems(form, money(form.allowed))).toEqual(problems);
  });
});

describe('a fee CSV import', () => {
  const imported = (file: string | Uint8Array) => feeImportMessage(engine.parseFeeScheduleCsv(file));

  it.each([
    [
      'a clean file',
      'CPT,Allowed\n99213,95\n',
      'ok',
      'Imported 1 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed". No column or line names the payer, so the rates apply to every payer.',
    ],
    [
      'two modifier columns and payers named above their rates',
      'CPT,Mod 1,Mod 2,Allowed\nPayer: Aetna PPO,,,\nE0114,RR,KH,12.50\n',
      'ok',
      'Imported 1 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed", ' +
        'the modifiers from "Mod 1" and "Mod 2". The payer from the lines that name it above its rates: "Aetna PPO" on line 2.',
    ],
    [
      'a row holding a byte that is not UTF-8 text',
      new Uint8Array([...new TextEncoder().encode('Payer,CPT,Allowed\nPe\u00f1a Health,99213,95\nZo\u00eb'), 0x96, ...new TextEncoder().encode(',99214,140\n')]),
      'warn',
      'Imported 2 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed", the payer from "Payer". ' +
        '1 row holds bytes that are not UTF-8 text, shown as "\uFFFD": row 3.',
    ],
    [
      'every column named',
      'Payer ID,Payer Name,CPT Code,Modifier,Allowed Amount,Notes\n00590,Aetna,99213,25,88.00,2026\n',
      'ok',
      'Imported 1 contracted rates locally (0 bytes uploaded). Read CPT from "CPT Code", the allowed amount from "Allowed Amount", ' +
        'the payer from "Payer Name", the modifier from "Modifier", the note from "Notes".',
    ],
    [
      'skipped rows',
      'CPT,Allowed\n90834,-110\n99214,abc\n99213,95.00\n90791,(50.00)\n',
      'warn',
      'Imported 1 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed". ' +
        'No column or line names the payer, so the rates apply to every payer. 3 rows skipped: row 2 has an amount not above 0 ("-110"), row 3 has an amount that cannot be read ("abc"), ' +
        'row 5 has an amount that cannot be read ("(50.00)").',
    ],
    [
      'a decimal comma and repeated rates',
      'Payer;CPT;Allowed\nAETNA;99213;92,50\nAETNA;99213;90\nAETNA;99214;120\n\naetna;99213;91\n*;99214;100\n;99214;101\n*;99214;102\nAETNA;99214;121\n',
      'warn',
      'Imported 7 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed", the payer from "Payer". ' +
        '1 row skipped: row 2 has an amount with a decimal comma ("92,50"). ' +
        '4 rows repeat the payer, CPT and modifier of an earlier row, whose rate applies: row 6 repeats row 3, row 8 repeats row 7, ' +
        'row 9 repeats row 7, and 1 more.',
    ],
    [
      'one repeated rate',
      'CPT,Allowed\n99213,90\n99213,95\n',
      'warn',
      'Imported 2 contracted rates locally (0 bytes uploaded). Read CPT from "CPT", the allowed amount from "Allowed". No column or line names the payer, so the rates apply to every payer. ' +
        '1 row repeats the payer, CPT and modifier of an earlier row, whose rate applies: row 3 repeats row 2.',
    ],
    ['no columns', 'Name,Notes\nA,B\n', 'bad', 'Could not find CPT and Allowed/Rate columns in that CSV.'],
    [
      'every row skipped',
      'Fee Schedule,CPT\nBCBS,99213\n',
      'bad',
      'No contracted rates imported. Read CPT from "CPT", the allowed amount from "Fee Schedule". 1 row skipped: row 2 has an amount that cannot be read ("BCBS").',
    ],
    [
      'only a header',
      'CPT,Allowed\n',
      'bad',
      'No contracted rates imported: that CSV has no rows below its header. Read CPT from "CPT", the allowed amount from "Allowed".',
    ],
  ])('says what it did with %s', (_, text, tone, said) => expect(imported(text)).toEqual({ tone, text: said }));

  it('finds the earlier rates pricing keeps using, as pricing compares them', () => {
    const rate = (id: string, payerPattern: string, procedure: string, modifier?: string) => ({
      id,
      payerPattern,
      procedure,
      allowedCents: 100,
      ...(modifier === undefined ? {} : { modifier }),
    });
    const schedule = [rate('a', '*', '99213'), rate('b', ' acme ', '99213', '25'), rate('c', 'ACME', '99213'), rate('d', '', '90834', ' ')];
    const read = [rate('x', ' ', '99213'), rate('y', 'Acme', '99213 ', '25'), rate('z', '*', '90834')];
    expect(earlierRates(schedule, read).map((r) => r.id)).toEqual(['a', 'b', 'd']);
    expect(earlierRatesText(3)).toEqual({
      text: '3 rates already in the schedule have the same payer, CPT and modifier as imported ones; the earlier rates still apply until they are removed.',
      button: 'Remove the 3 earlier rates',
    });
    expect(removedRatesText(1)).toBe('Removed 1 earlier rate: pricing uses the imported one now.');
  });
});

describe('the Medicare settings', () => {
  const factors = engine.analysisTables().mpfsConversionFactors;

  it('offer four setting choices named with their conversion factor', () => {
    expect(mpfsSettingChoices.map((c) => mpfsSettingLabel(c, factors))).toEqual([
      'Non-facility · $33.4009 (non-QPP)',
      'Non-facility · $33.5675 (QPP APM)',
      'Facility · $33.4009 (non-QPP)',
      'Facility · $33.5675 (QPP APM)',
    ]);
    expect(mpfsSettingOf({ nonFacility: false, qpp: true })).toBe('fac-qpp');
  });

  it('price the five sample CPTs under the settings, also while pricing is off', async () => {
    const tables = engine.analysisTables();
    const price = async (cpt: string, s: typeof tables.defaultMpfsSettings) => engine.mpfsPrice(cpt, s);
    const national = await samplePrices(price, { ...tables.defaultMpfsSettings, enabled: false });
    expect(national.map((p) => p.cpt)).toEqual(['99213', '99214', '99215', '90837', '97110']);
    expect(national.every((p) => typeof p.cents === 'number' && p.cents > 0)).toBe(true);

    const facility = await samplePrices(price, { ...tables.defaultMpfsSettings, nonFacility: false, qpp: true });
    const other = tables.mpfsLocalities.find((l) => l.workGpci !== 1 || l.peGpci !== 1)!;
    const elsewhere = await samplePrices(price, { ...tables.defaultMpfsSettings, localityLabel: other.label, workGpci: other.workGpci, peGpci: other.peGpci, mpGpci: other.mpGpci });
    expect(facility).not.toEqual(national);
    expect(elsewhere).not.toEqual(national);
  });
});

const catalog = engine.exportColumnCatalog();
const layout = (id: string, name = id): ExportLayout => ({
  id,
  name,
  target: 'claims',
  columns: [
    { key: 'a', header: 'A', enabled: true },
    { key: 'b', header: 'B', enabled: true },
  ],
});

describe('the layout edits', () => {
  it('add the 25th layout and then nothing', () => {
    const list = Array.from({ length: 24 }, (_, i) => layout(`l${i}`));
    const added = addLayout(list, 'claims', catalog, 1000)!;
    expect(added.layouts).toHaveLength(MAX_LAYOUTS);
    const last = added.layouts[24]!;
    expect([last.id, last.name, last.target, added.selectedId]).toEqual(['custom-1000', 'Custom claims layout #25', 'claims', 'custom-1000']);
    expect(last.columns).toEqual(catalog.claims.map((c) => ({ key: c.key, header: c.defaultHeader, enabled: true })));
    expect(addLayout(added.layouts, 'lines', catalog, 1001)).toBeNull();
    expect(duplicateLayout(added.layouts, 'l0', 1001)).toBeNull();
  });

  it('give two layouts made in one millisecond their own ids', () => {
    const first = addLayout([layout('x')], 'lines', catalog, 5)!;
    const second = addLayout(first.layouts, 'queue', catalog, 5)!;
    const copy = duplicateLayout(second.layouts, 'x', 5)!;
    const again = duplicateLayout(copy.layouts, 'x', 5)!;
    expect(again.layouts.map((l) => l.id)).toEqual(['x', 'custom-5', 'custom-5-2', 'copy-5', 'copy-5-2']);
    expect(uniqueLayoutId('custom', 9, [layout('custom-9'), layout('custom-9-2')])).toBe('custom-9-3');
  });

  it('duplicate with columns of its own', () => {
    const original = layout('preset-pm-posting', 'PM Posting Compact');
    const { layouts, selectedId } = duplicateLayout([original], original.id, 3)!;
    const copy = layouts[1]!;
    expect([copy.name, selectedId]).toEqual(['PM Posting Compact (copy)', 'copy-3']);
    const edited = updateLayout(layouts, selectedId, (l) => ({ columns: l.columns.map((c) => ({ ...c, enabled: false })) }));
    expect(edited[0]).toBe(original);
    expect(original.columns.every((c) => c.enabled)).toBe(true);
  });

  it('delete the selected layout and select the first remaining; never the only one', () => {
    const three = [layout('a'), layout('b'), layout('c')];
    expect(deleteLayout(three, 'b')).toEqual({ layouts: [three[0], three[2]], selectedId: 'a' });
    expect(deleteLayout(three, 'a')!.selectedId).toBe('b');
    expect(deleteLayout([layout('a')], 'a')).toBeNull();
  });

  it('edit the first layout when the selected id names none (after a workspace switch)', () => {
    const list = [layout('a'), layout('b')];
    expect(updateLayout(list, 'gone', () => ({ name: 'renamed' })).map((l) => l.name)).toEqual(['renamed', 'b']);
  });

  it.each([
    [0, -1, ['a', 'b', 'c']],
    [0, 1, ['b', 'a', 'c']],
    [2, -1, ['a', 'c', 'b']],
    [2, 1, ['a', 'b', 'c']],
  ] as const)('move column %i by %i', (index, by, order) => expect(moveColumn(['a', 'b', 'c'], index, by)).toEqual(order));
});

describe('the layout file names', () => {
  it.each([
    ['Aging / Q1 (final)', 'aging_q1_final'],
    ['PM Posting Compact', 'pm_posting_compact'],
    ['  --Ünïcode-- ', 'n_code'],
    ['!!!', 'export'],
    ['', 'export'],
  ])('slug %j as %j', (name, slug) => expect(layoutSlug(name)).toBe(slug));

  it('carry the date and the masking mark', () => {
    expect(exportFileName('layoutCsv', { layoutName: 'Aging / Q1 (final)', masked: false, date: '2026-03-01' })).toBe('quorvane_aging_q1_final_2026-03-01.csv');
    expect(exportFileName('layoutCsv', { layoutName: '', masked: true, date: '2026-03-01' })).toBe('quorvane_export_2026-03-01_redacted.csv');
  });

  it.each([false, true])('fit in a file name however long the layout name is (masked %s), cut without a trailing "_"', (masked) => {
    const tail = `_2026-03-01${masked ? '_redacted' : ''}.csv`;
    // Unmasked, the cut falls just after a "_", which goes with it.
    const words = exportFileName('layoutCsv', { layoutName: 'Aging / Q1 final '.repeat(40), masked, date: '2026-03-01' });
    expect(words.startsWith('quorvane_aging_q1_final_aging_q1_final_')).toBe(true);
    expect(words.endsWith(tail)).toBe(true);
    expect(new TextEncoder().encode(words).length).toBeLessThanOrEqual(MAX_FILE_NAME_BYTES);
    expect(words).not.toContain('__');
    const letters = exportFileName('layoutCsv', { layoutName: 'x'.repeat(400), masked, date: '2026-03-01' });
    expect(letters).toHaveLength(MAX_FILE_NAME_BYTES);
  });

  it('cut a slug to its length without leaving a "_" at the end', () => {
    expect(layoutSlug('Aging / Q1 (final)', 6)).toBe('aging');
    expect(layoutSlug('Aging / Q1 (final)', 7)).toBe('aging_q');
  });
});

describe('the code lists', () => {
  const { carcTable, rarcList } = engine.codeTables();
  const all = { search: '', category: 'all', scenario: 'all' } as const;

  it('list every CARC and the first RARCs without a search', () => {
    const lists = codeLists(carcTable, rarcList, all);
    expect([carcTable.length, rarcList.length]).toEqual([369, 1112]);
    expect([lists.carcs.length, lists.rarcMatches, lists.rarcs.length, lists.searching]).toEqual([369, 1112, RARC_PREVIEW, false]);
  });

  it.each([
    ['n290', (c: { code: string }) => c.code === 'N290'],
    ['45', (c: { code: string }) => c.code === '45'],
  ])('find %s in any case', (search, wanted) => {
    const lists = codeLists(carcTable, rarcList, { ...all, search });
    expect([...lists.carcs, ...lists.rarcs].some(wanted)).toBe(true);
    for (const c of lists.carcs) expect(`${c.code} ${c.title} ${c.action ?? ''}`.toLowerCase()).toContain(search);
    expect(lists.rarcs).toHaveLength(lists.rarcMatches);
  });

  it('searching 45 also lists the CARCs whose code holds it', () => {
    const codes = codeLists(carcTable, rarcList, { ...all, search: '45' }).carcs.map((c) => c.code);
    expect(codes).toEqual(expect.arrayContaining(['45', '145']));
  });

  it('filter only the CARCs by category and scenario', () => {
    const s3 = codeLists(carcTable, rarcList, { ...all, scenario: 'S3' });
    expect(s3.carcs.length).toBeGreaterThan(0);
    expect(s3.carcs.every((c) => c.coreScenario === 'S3')).toBe(true);
    expect(s3.rarcMatches).toBe(1112);
    const appeal = codeLists(carcTable, rarcList, { ...all, category: 'appeal' });
    expect(appeal.carcs.every((c) => c.category === 'appeal')).toBe(true);
  });

  it('treat a text of blanks as a search', () => {
    const blank = codeLists(carcTable, rarcList, { ...all, search: ' ' });
    expect(blank.searching).toBe(true);
    expect(blank.rarcs).toHaveLength(blank.rarcMatches);
  });
});
