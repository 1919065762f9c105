// The 835 parser through the WebAssembly build: the key cases of the native
// engine tests, so the two builds cannot drift, and the JSON form of the records.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine, type RemitFile } from '../../src/engine/facade';

const engine = await loadEngine();
const fixture = readFileSync(fileURLToPath(new URL('../fixtures/remit_full.835', import.meta.url)), 'utf8');
const corpus = process.env.QV_CORPUS_DIR || fileURLToPath(new URL('../../../../shared/corpus', import.meta.url));

/** One 835 transaction with an SE that counts its segments. */
function tx(body: string[], bpr = 'BPR*I*0*C*NON************20240115'): string {
  const segments = ['ST*835*0001', bpr, 'N1*PR*PAYER', 'N1*PE*CLINIC*XX*1234567893', ...body];
  return [...segments, `SE*${segments.length + 1}*0001`].map((s) => `${s}~\n`).join('');
}

const parse = (text: string): RemitFile => engine.parse835(text, 'era.835', { fileId: 'r1' });

describe('parse835 through the engine', () => {
  it('writes every record with its keys, nulls and omissions', () => {
    const file = engine.parse835(fixture, 'era.835', { fileId: 'r7', size: 2048 });
    expect(Object.keys(file)).toEqual(['id', 'name', 'size', 'kind', 'payments', 'issues', 'segments', 'delimiters']);
    expect(file).toMatchObject({ id: 'r7', name: 'era.835', size: 2048, kind: '835', issues: [] });
    expect(file.delimiters).toEqual({ element: '*', component: ':', segment: '~', repetition: '^' });
    expect(file.segments).toHaveLength(43);
    expect(file.segments[13]).toEqual(['CLP', 'PCN1', '1', '300.00', '230.00', '20.00', '12', 'ICN1', '11', '1', '', 'DRG1']);

    const [payment] = file.payments;
    const { claims, ...header } = payment!;
    expect(header).toEqual({
      id: 'r7:t0',
      fileId: 'r7',
      fileName: 'era.835',
      transactionIndex: 0,
      controlNumber: '0001',
      version: '005010X221A1',
      handlingCode: 'I',
      amount: 22150,
      creditDebit: 'C',
      method: 'ACH',
      paymentDate: '2024-01-15',
      traceNumber: 'EFT123',
      payerTin: '1512345678',
      productionDate: '2024-01-12',
      payer: { name: 'ACME HEALTH', id: '12345', idQualifier: 'XV', contact: '8005551212' },
      payee: { name: 'FAMILY CLINIC', npi: '', tin: '987654321', idQualifier: 'FI' },
      plbs: [
        {
          providerId: '1234567893',
          fiscalPeriodDate: '2024-12-31',
          adjustments: [
            { reason: 'WO', reference: 'ICN9:7', amount: 1000 },
            { reason: 'L6', reference: 'ICN1', amount: -150 },
          ],
          segmentIndex: 39,
        },
      ],
      issues: [],
      totals: { sumClaimPaid: 23000, sumPlb: 850, expectedPayment: 22150, diff: 0, balanced: true },
      segmentStart: 2,
      segmentEnd: 40,
    });

    const [claim] = claims;
    const { serviceLines, ...claimFields } = claim!;
    expect(claimFields).toEqual({
      id: 'r7:t0:c0',
      pcn: 'PCN1',
      status: '1',
      charge: 30000,
      paid: 23000,
      patientResponsibility: 2000,
      filingIndicator: '12',
      payerClaimControl: 'ICN1',
      facilityCode: '11',
      frequency: '1',
      drg: 'DRG1',
      patient: { last: 'DOE', first: 'JOHN', middle: 'Q', idQualifier: 'MI', id: 'M123' },
      insured: { last: 'DOE', first: 'JANE', middle: '', idQualifier: 'MI', id: 'M100' },
      correctedPatient: { last: 'DOE', first: 'JON', middle: '', idQualifier: '', id: '' },
      renderingNpi: '1234567893',
      crossoverPayer: 'MEDIGAP CO',
      statementFrom: '2024-01-01',
      statementTo: '2024-01-02',
      receivedDate: '2024-01-05',
      adjustments: [{ group: 'OA', carc: '23', amount: 1000, segmentIndex: 14 }],
      remarks: ['MA01', 'N1', 'N2', 'N3', 'MA18', 'MA130'],
      coverageAmount: 29000,
      interestAmount: 150,
      segmentStart: 13,
      segmentEnd: 38,
      balanced: true,
      balanceDiff: 0,
    });
    expect(serviceLines[0]).toEqual({
      id: 'r7:t0:c0:l0',
      qualifier: 'HC',
      procedure: '99213',
      modifiers: ['25'],
      charge: 20000,
      paid: 16000,
      revenueCode: '',
      units: '1',
      originalQualifier: 'HC',
      originalProcedure: '99214',
      originalModifiers: ['59'],
      originalUnits: '',
      serviceDate: '2024-01-01',
      serviceDateEnd: '',
      adjustments: [
        { group: 'CO', carc: '45', amount: 2000, segmentIndex: 29 },
        { group: 'PR', carc: '2', amount: 2000, quantity: '1', segmentIndex: 30 },
      ],
      allowed: 18000,
      remarks: ['N130'],
      controlNumber: 'LINE1',
      renderingNpi: '',
      segmentStart: 27,
      segmentEnd: 34,
      balanced: true,
      balanceDiff: 0,
    });
    expect(serviceLines[1]).toMatchObject({ id: 'r7:t0:c0:l1', allowed: null, originalModifiers: [], units: '1' });
  });

  it('writes null for absent people and amounts and omits an absent crossover payer', () => {
    const claim = parse(tx(['CLP*A*1'])).payments[0]!.claims[0]!;
    expect(claim.insured).toBeNull();
    expect(claim.correctedPatient).toBeNull();
    expect(claim.coverageAmount).toBeNull();
    expect(claim.interestAmount).toBeNull();
    expect('crossoverPayer' in claim).toBe(false);
    expect(claim.patient).toEqual({ last: '', first: '', middle: '', idQualifier: '', id: '' });
  });

  it('records issues with their words, hints and segments', () => {
    const file = parse(tx(['CLP*P1*1*150*95', 'SVC*HC:99213*150.00*95', 'CAS*CO*45*30.00', 'CAS*PR*2*20.00'], 'BPR*I*95*C*NON'));
    expect(file.issues).toEqual([
      {
        severity: 'warning',
        code: 'NO_ISA',
        message: 'File has no ISA envelope; delimiters were inferred from the ST segment.',
      },
    ]);
    expect(file.payments[0]!.issues).toEqual([
      {
        severity: 'warning',
        code: 'BPR16_MISSING',
        message: 'BPR16 (payment effective date) is missing or invalid.',
        segmentIndex: 1,
      },
      {
        severity: 'warning',
        code: 'CLAIM_UNBALANCED',
        message: 'Claim P1: CLP03 \u2212 \u03A3CAS \u2260 CLP04 (off by 5.00)',
        segmentIndex: 4,
        hint: "The payer's adjustments do not explain the full difference between billed and paid. Review the claim before posting.",
      },
      {
        severity: 'warning',
        code: 'LINE_UNBALANCED',
        message: 'Claim P1 line 99213: SVC02 \u2212 \u03A3CAS \u2260 SVC03 (off by 5.00)',
        segmentIndex: 5,
      },
    ]);
  });

  it('balances debit payments and provider-level adjustments', () => {
    const debit = parse(tx(['CLP*A*22*-50*-50'], 'BPR*I*50*C*NON************20240115')).payments[0]!;
    expect(debit.totals).toEqual({ sumClaimPaid: -5000, sumPlb: 0, expectedPayment: -5000, diff: 10000, balanced: false });
    expect(debit.issues[0]!.message).toBe('BPR02 (50.00) \u2260 \u03A3CLP04 \u2212 \u03A3PLB (-50.00); difference 100.00.');
    const interest = parse(
      tx(['CLP*A*1*1000*1000', 'PLB*1*20241231*L6:ICN1*-12.34'], 'BPR*I*1012.34*C*NON************20240115'),
    ).payments[0]!;
    expect(interest.totals.balanced).toBe(true);
  });

  it('reads the size as the text length when none is given', () => {
    const text = tx(['CLP*A*1', 'NM1*QC*1*MÜLLER*JOSÉ']);
    const file = parse(text);
    expect(file.size).toBe(text.length);
    expect(file.payments[0]!.claims[0]!.patient.last).toBe('MÜLLER');
  });

  it('raises X12FatalError with the fatal messages', () => {
    expect(() => parse('ISA*00~ST*999*1~AK1*HC*1~SE*3*1~')).toThrowError(
      expect.objectContaining({
        name: 'X12FatalError',
        message: 'No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?',
      }),
    );
    expect(() => parse('plain text')).toThrowError(
      expect.objectContaining({
        name: 'X12FatalError',
        message: 'This file does not look like X12 EDI (no ISA/GS/ST header found).',
      }),
    );
  });
});

describe.skipIf(!existsSync(join(corpus, '835')))('parse835 on the sample corpus', () => {
  it('parses every 835 and refuses the other kinds', () => {
    for (const name of readdirSync(join(corpus, '835'))) {
      const file = engine.parse835(readFileSync(join(corpus, '835', name), 'utf8'), name, { fileId: 'r1' });
      expect(file.payments.length, name).toBeGreaterThan(0);
    }
    for (const kind of ['837P', '837I', '837D', '277CA', '999']) {
      for (const name of readdirSync(join(corpus, kind))) {
        expect(() => engine.parse835(readFileSync(join(corpus, kind, name), 'utf8'), name, { fileId: 'r1' }), name).toThrow(
          expect.objectContaining({ name: 'X12FatalError' }),
        );
      }
    }
  });

  it('reads the 156-interchange file', () => {
    const file = engine.parse835(
      readFileSync(join(corpus, '835', 'emedny-profee-156-interchanges.edi'), 'utf8'),
      'multi.edi',
      { fileId: 'r2' },
    );
    expect(file.payments).toHaveLength(156);
    expect(file.payments.every((p) => p.totals.balanced && p.issues.length === 0)).toBe(true);
    expect(file.payments.reduce((sum, p) => sum + p.amount, 0)).toBe(713700);
    expect(file.payments[155]!.id).toBe('r2:t155');
  });
});
