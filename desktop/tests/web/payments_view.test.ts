// The payments view's parts: the journal entry as the engine writes it
// (through the WebAssembly build), the card record as its type names it, the
// tie-out with the deposits handed back, and the badge texts.
import { describe, expect, it } from 'vitest';
import { loadEngine, type PaymentCard } from '../../src/engine/facade';
import { claimsPaidLabel, importMessage, matchBadge, matchCountBadges, paymentHeadLine, tieOutBadge } from '../../src/views/payments/payment_texts';
import { importedDeposits, importLines, readBankFiles } from '../../src/views/payments/bank_import';
import { copyToClipboard } from '../../src/views/payments/clipboard';

const engine = await loadEngine();

/** One 835 payment of two claims (150.00 and 30.00 paid) with the PLB adjustments given as "reason[:ref]*amount". */
function remit(plbs: string[], bpr = 'BPR*I*{net}*C*CHK************20260115'): string {
  const plbCents = plbs.reduce((sum, p) => sum + Math.round(Number(p.split('*')[1]) * 100), 0);
  const net = ((18000 - plbCents) / 100).toFixed(2);
  const segments = [
    'ST*835*0001',
    bpr.replace('{net}', net),
    'TRN*1*EFT12345*1512345678',
    'N1*PR*ACME HEALTH',
    'N1*PE*CLINIC*XX*1999999984',
    'REF*TJ*990000002',
    'LX*1',
    'CLP*A1*1*200.00*150.00**12*ICN1',
    'CAS*CO*45*50.00',
    'CLP*A2*1*50.00*30.00**12*ICN2',
    'CAS*CO*45*20.00',
    ...(plbs.length ? [`PLB*1999999984*20261231*${plbs.join('*')}`] : []),
  ];
  return [
    'ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *260115*1200*^*00501*000000001*0*T*:',
    'GS*HP*PAYER*CLINIC*20260115*1200*1*X*005010X221A1',
    ...segments,
    `SE*${segments.length + 1}*0001`,
    'GE*1*1',
    'IEA*1*000000001',
  ].join('~\n') + '~\n';
}

function card(text: string, masked = false): PaymentCard {
  engine.clearStore();
  const { handle } = engine.adoptFile('835', text, 'era.835', 'r1');
  engine.resetRedactor(masked, [handle], []);
  return engine.paymentCards({ remits: [handle] }).cards[0]!;
}

describe('the journal entry', () => {
  it.each([
    ['L6:ICN77*-12.50', 'CR\tPrompt-Pay Interest Income (PLB-L6) [Ref ICN77]\t$12.50'],
    ['WO:ICN88*100.00', 'DR\tPLB Suspense — WO (Overpayment recovery) [Ref ICN88]\t$100.00'],
    ['L6*5.00', 'DR\tPLB Suspense — L6 (Interest owed) [MISSING REF]\t$5.00'],
    ['ZZ:R1*1.00', 'DR\tPLB Suspense — ZZ (Adjustment) [Ref R1]\t$1.00'],
    ['72:A:B*-3.00', 'CR\tPLB Suspense — 72 (Authorized return) [Ref A:B]\t$3.00'],
  ])('books the PLB adjustment %s as one line', (plb, line) => {
    const lines = card(remit([plb])).journalEntry!.split('\n');
    expect(lines[0]).toBe('Journal Entry — ACME HEALTH | Date 2026-01-15 | Trace EFT12345');
    expect(lines[2]).toBe('CR\tInsurance Claim Payments / A/R (Sum CLP04)\t$180.00');
    expect(lines[3]).toBe(line);
    expect(lines).toHaveLength(4);
  });

  it('books a debit payment to the bank as a credit', () => {
    const debit = card(remit(['WO:X*1.00'], 'BPR*I*500.00*D*CHK************20260115'));
    expect(debit.journalEntry!.split('\n')[1]).toBe('CR\tOperating Bank / Cash (BPR02)\t$500.00');
    expect([debit.debit, debit.net]).toEqual([true, -50000]);
  });

  it('shows tokens for the trace and the references while masking', () => {
    const masked = card(remit(['WO:ICN88*100.00', 'FB*2.00']), true);
    expect(masked.journalEntry).not.toMatch(/EFT12345|ICN88/);
    expect(masked.journalEntry!.split('\n')[0]).toBe('Journal Entry — ACME HEALTH | Date 2026-01-15 | Trace TRN-1');
    expect(masked.plbs[0]!.reference).toMatch(/^ICN-\d+$/);
    expect(masked.plbs[1]!.reference).toBe('');
  });

  it('is absent, with the PLB rows, from a payment without PLB segments', () => {
    const plain = card(remit([]));
    expect(plain.journalEntry).toBeUndefined();
    expect(plain.plbs).toEqual([]);
  });
});

describe('the payment card', () => {
  it('is written with the keys of its type', () => {
    const expected: PaymentCard = {
      id: 'r1:t0',
      fileName: 'era.835',
      payer: 'ACME HEALTH',
      controlNumber: '0001',
      version: '005010X221A1',
      method: 'CHK',
      trace: 'EFT12345',
      paymentDate: '2026-01-15',
      payeeName: 'CLINIC',
      payeeId: '1999999984',
      payeeTin: '990000002',
      balanced: true,
      diff: 0,
      claims: 2,
      claimPaid: 18000,
      plbTotal: 10000,
      expected: 8000,
      net: 8000,
      debit: false,
      plbs: [{ reason: 'WO', reasonName: 'Overpayment recovery', reference: 'ICN88', fiscalPeriod: '2026-12-31', amount: 10000 }],
      journalEntry: [
        'Journal Entry — ACME HEALTH | Date 2026-01-15 | Trace EFT12345',
        'DR\tOperating Bank / Cash (BPR02)\t$80.00',
        'CR\tInsurance Claim Payments / A/R (Sum CLP04)\t$180.00',
        'DR\tPLB Suspense — WO (Overpayment recovery) [Ref ICN88]\t$100.00',
      ].join('\n'),
      issues: [],
    };
    expect(card(remit(['WO:ICN88*100.00']))).toEqual(expected);
  });

  it('heads a payment without a version or a method with dashes, and counts one claim as one', () => {
    const bare = card(remit([], 'BPR*I*{net}*C*************20260115').replace('*X*005010X221A1', '*X*'));
    expect(bare.version).toBe('');
    expect(paymentHeadLine(bare)).toBe('era.835 · ST 0001 · — · — · Trace EFT12345 · Paid 2026-01-15');
    expect(paymentHeadLine(card(remit([])))).toBe('era.835 · ST 0001 · 005010X221A1 · CHK · Trace EFT12345 · Paid 2026-01-15');
    expect([0, 1, 2].map(claimsPaidLabel)).toEqual(['ΣCLP04 (0 claims)', 'ΣCLP04 (1 claim)', 'ΣCLP04 (2 claims)']);
  });
});

describe('the bank tie-out', () => {
  it('hands back the deposit records and masks the unmatched traces', () => {
    engine.clearStore();
    const { handle } = engine.adoptFile('835', remit([]), 'era.835', 'r1');
    engine.resetRedactor(true, [handle], []);
    const statement = 'Date,Description,Amount,Reference\n01/16/26,ACH,180.00,EFT12345\n01/20/26,OTHER,9.99,ZZ77\n';
    const deposits = [...engine.parseBankFile(statement, 'a.csv'), ...engine.parseBankFile(statement, 'b.csv')];
    const tie = engine.bankTieOut([handle], deposits);
    expect(tie.matches['r1:t0']!.status).toBe('multiple_candidates');
    expect(tie.matches['r1:t0']!.candidates).toEqual([deposits[0], deposits[2]]);
    expect(tie.duplicateDepositsCount).toBe(2);
    expect(tie.unmatched.map((u) => [u.deposit, u.trace])).toEqual([
      [deposits[0], 'TRN-1'],
      [deposits[1], 'TRN-2'],
      [deposits[2], 'TRN-1'],
      [deposits[3], 'TRN-2'],
    ]);
  });
});

describe('the badges', () => {
  it.each([
    [{ balanced: true, diff: 0 }, { tone: 'ok', text: 'Tied out to the penny ✓' }],
    [{ balanced: false, diff: -1250 }, { tone: 'bad', text: 'Out of balance by -12.50' }],
  ])('tie out %o', (card, badge) => expect(tieOutBadge(card)).toEqual(badge));

  it.each([
    ['matched_trace', [], 0, 'ok', 'Bank matched (TRN02 exact) ✓'],
    ['matched_amount_date', [], 0, 'brand', 'Low-confidence ($ + date)'],
    ['multiple_candidates', [{}, {}, {}], 0, 'warn', 'Multiple bank candidates (3) — review'],
    ['multiple_candidates', [], 0, 'warn', 'Multiple bank candidates (2) — review'],
    ['amount_mismatch', [], -2500, 'warn', 'Bank diff -25.00'],
    ['missing_deposit', [], -18000, 'bad', 'No bank deposit found'],
    ['no_deposit_expected', [], 0, 'neutral', 'No deposit expected (this payment moves no money)'],
  ] as const)('match %s', (status, candidates, diffCents, tone, text) =>
    expect(matchBadge({ status, candidates: [...candidates] as never[], diffCents })).toEqual({ tone, text }),
  );

  it('count the match: the matched always, the others when above 0', () => {
    const none = {
      matchedCount: 0,
      lowConfidenceCount: 0,
      ambiguousCount: 0,
      missingDepositCount: 0,
      noDepositExpectedCount: 0,
      mismatchCount: 0,
      duplicateDepositsCount: 0,
    };
    expect(matchCountBadges({ ...none, unmatched: 0 }).map((b) => b.text)).toEqual(['Exact / matched: 0']);
    expect(
      matchCountBadges({ ...none, matchedCount: 2, ambiguousCount: 1, noDepositExpectedCount: 1, duplicateDepositsCount: 3, unmatched: 4 }),
    ).toEqual([
      { tone: 'ok', text: 'Exact / matched: 2' },
      { tone: 'warn', text: 'Multiple candidates (review): 1' },
      { tone: 'neutral', text: 'ERA moving no money (no deposit expected): 1' },
      { tone: 'warn', text: 'Duplicate bank rows: 3' },
      { tone: 'neutral', text: 'Bank deposits without ERA: 4' },
    ]);
  });

  it('say what an import loaded', () => {
    expect(importMessage(3)).toBe('Loaded 3 bank deposit(s) locally (0 bytes uploaded).');
    expect(importMessage(0)).toBe('No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.');
  });
});

describe('reading bank files and copying', () => {
  // A chosen file as the page reads it: its bytes.
  const file = (name: string, text: string | Uint8Array | Error) => ({
    name,
    arrayBuffer: () =>
      text instanceof Error
        ? Promise.reject(text)
        : Promise.resolve((typeof text === 'string' ? new TextEncoder().encode(text) : text).slice().buffer),
  });
  const read = (files: ReturnType<typeof file>[]) => readBankFiles(files, async (bytes, name) => engine.readBankFile(bytes, name));

  it('reads the files in order and names the ones that fail', async () => {
    const imported = await read([
      file('a.csv', 'Date,Amount\n2026-01-02,5.00\n'),
      file('gone.csv', new Error('not readable')),
      file('b.csv', 'Date,Amount\n2026-01-03,6.00\n'),
    ]);
    expect(importedDeposits(imported).map((d) => [d.fileName, d.amount])).toEqual([
      ['a.csv', 500],
      ['b.csv', 600],
    ]);
    expect(imported.failures).toEqual(['gone.csv: not readable']);
    expect(importLines(imported)).toEqual([
      { tone: 'warn', text: 'Loaded 2 bank deposit(s) locally (0 bytes uploaded).' },
      { tone: 'neutral', text: 'a.csv: read the date from "Date", the amount from "Amount".' },
      { tone: 'neutral', text: 'b.csv: read the date from "Date", the amount from "Amount".' },
      { tone: 'bad', text: 'Could not read gone.csv: not readable' },
    ]);
  });

  it.each([
    [
      'a clean load is plain success, with the columns it read',
      [['a.csv', 'Date,Amount\n2026-01-02,5.00\n2026-01-02,-5.00\n']],
      [
        ['ok', 'Loaded 1 bank deposit(s) locally (0 bytes uploaded).'],
        ['neutral', 'a.csv: read the date from "Date", the amount from "Amount".'],
      ],
    ],
    [
      'every column named, and a BAI2 file without columns',
      [
        [
          'bank.csv',
          'Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\nCREDIT,01/02/2026,ACH CREDIT,5.00,ACH_CREDIT,5.00,\n' +
            'DEBIT,01/03/2026,ACH DEBIT,2.00,ACH_DEBIT,3.00,\n',
        ],
        ['s.bai2', '02,CUST,BANK,1,260105/\n16,165,100,Z,,T1,/\n'],
      ],
      [
        ['ok', 'Loaded 2 bank deposit(s) locally (0 bytes uploaded).'],
        [
          'neutral',
          'bank.csv: read the date from "Posting Date", the amount from "Amount", the description from "Description", ' +
            'the trace from "Check or Slip #", the direction from "Type".',
        ],
      ],
    ],
    [
      'a header below a summary block',
      [['boa.csv', 'Description,,Summary Amt.\nBeginning balance as of 01/01/2026,,"1,000.00"\n\nDate,Description,Amount,Running Bal.\n01/02/2026,ACH,5.00,"1,005.00"\n']],
      [
        ['ok', 'Loaded 1 bank deposit(s) locally (0 bytes uploaded).'],
        [
          'neutral',
          'boa.csv: read the header on line 4 (the lines above it are not rows): the date from "Date", the amount from "Amount", ' +
            'the description from "Description".',
        ],
      ],
    ],
    [
      'skipped rows and dates that cannot be read make it a warning, per file',
      [
        ['a.csv', 'Date,Description,Amount\n29.11.2026,ACH,10.00\n11/28/2026,ACH,"1,552.32 CR"\nNov 26 2026,ACH,20.00\n11/28/2026,ACH,"92,50"\n'],
        ['b.csv', 'Date,Amount\n2026-01-02,5.00\n'],
      ],
      [
        ['warn', 'Loaded 3 bank deposit(s) locally (0 bytes uploaded).'],
        [
          'warn',
          'a.csv: read the date from "Date", the amount from "Amount", the description from "Description". ' +
            '2 rows skipped: row 3 has an amount that cannot be read ("1,552.32 CR"), row 5 has an amount with a decimal comma ("92,50"). ' +
            '2 deposits have no date, so a payment of the same amount ' +
            'matches them on any date: row 2 has a date that cannot be read ("29.11.2026"), row 4 has a date that cannot be read ("Nov 26 2026").',
        ],
        ['neutral', 'b.csv: read the date from "Date", the amount from "Amount".'],
      ],
    ],
    [
      'a file of debits loads nothing and says why',
      [['debits.csv', 'Date,Amount,Type\n2026-01-02,5.00,Check\n2026-01-03,0,\n2026-01-03,7.00,Debit\n']],
      [
        ['bad', 'No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.'],
        ['bad', 'debits.csv: read the date from "Date", the amount from "Amount", the direction from "Type". 3 rows are debits or zero amounts, not deposits.'],
      ],
    ],
    [
      'a type that says neither money in nor out, and a windows-1252 description; a totals line named',
      [
        [
          'types.csv',
          new Uint8Array([...new TextEncoder().encode('Date,Description,Amount,Type\n2026-01-02,DEP'), 0xd3,
            ...new TextEncoder().encode('SITO,5.00,Deposit\n2026-01-03,FROM SAVINGS,6.00,XFER\nTotal,,11.00,\n')]),
        ],
      ],
      [
        ['warn', 'Loaded 2 bank deposit(s) locally (0 bytes uploaded).'],
        [
          'warn',
          'types.csv: read the date from "Date", the amount from "Amount", the description from "Description", the direction from "Type". ' +
            'Left out 1 total (row 4). ' +
            '1 deposit has a type that says neither money in nor money out, so it was loaded as a deposit: row 3 ("XFER").',
        ],
      ],
    ],
    [
      'a file without a header row says so instead',
      [['wf.csv', '11/28/2026,1552.32,*,,ACH CREDIT TRN*1*883001234*1\n']],
      [
        [
          'bad',
          'wf.csv has no header row: none of its first 20 lines names a date column (such as Date or Posted) and an amount column ' +
            '(such as Amount, Credit, Deposit or Net), so no row was read.',
        ],
      ],
    ],
    [
      'a file without an amount column beside one that loads',
      [
        ['memo.csv', 'Date,Memo\n2026-01-02,x\n'],
        ['b.csv', 'Date,Amount\n2026-01-02,5.00\n'],
      ],
      [
        ['warn', 'Loaded 1 bank deposit(s) locally (0 bytes uploaded).'],
        ['bad', 'memo.csv has no amount column: no header cell names Amount, Credit, Deposit or Net, so no row was read.'],
        ['neutral', 'b.csv: read the date from "Date", the amount from "Amount".'],
      ],
    ],
  ])('%s', async (_name, files, lines) => {
    const imported = await read(files.map(([name, text]) => file(name as string, text!)));
    expect(importLines(imported)).toEqual(lines.map(([tone, text]) => ({ tone, text })));
  });

  it('reports a copy only when the clipboard took it', async () => {
    expect(await copyToClipboard('x', { writeText: () => Promise.resolve() })).toBe(true);
    expect(await copyToClipboard('x', { writeText: () => Promise.reject(new Error('denied')) })).toBe(false);
    expect(await copyToClipboard('x', undefined)).toBe(false);
  });
});
