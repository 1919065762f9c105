// The acknowledgement, takeback, never-paid and deposit fixtures through the
// WebAssembly build, against the stored result of the native golden test.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';
import type { BankDeposit } from '../../src/engine/facade';

const engine = await loadEngine();
const read = (path: string) => readFileSync(fileURLToPath(new URL(`../fixtures/${path}`, import.meta.url)), 'utf8');
const golden = JSON.parse(read('analysis/recovery_golden.json'));

describe('acknowledgements, takebacks and deposits', () => {
  const remit = engine.adoptFile('835', read('recovery/remit.835'), 'remit.835', 'r1');
  const claims = engine.adoptFile('837', read('recovery/claims.837'), 'claims.837', 's1');
  const ca = engine.adoptFile('ack', read('recovery/acks.277'), 'acks.277', 'a1');
  const fa = engine.adoptFile('ack', read('recovery/acks.999'), 'acks.999', 'a2');

  it('gives the stored analysis', () => {
    const { deposits: _deposits, depositMatch: _match, ...analysis } = golden;
    expect(
      engine.analyze(
        { remits: [remit.handle], submissions: [claims.handle], acks: [ca.handle, fa.handle] },
        { today: '2026-03-01' },
      ),
    ).toEqual(analysis);
  });

  it('reads and matches the deposits as the native build does', () => {
    const deposits = engine.parseBankFile(read('recovery/bank.bai2'), 'bank.bai2');
    expect(deposits).toEqual(golden.deposits);
    const result = engine.matchDeposits([remit.handle], deposits);
    const index = (d: BankDeposit) => deposits.indexOf(d);
    expect({
      matches: Object.values(result.matches).map((m) => ({
        paymentId: m.paymentId,
        depositIndex: m.deposit ? index(m.deposit) : null,
        candidateIndexes: m.candidates.map(index),
        status: m.status,
        confidence: m.confidence,
        diffCents: m.diffCents,
      })),
      unmatchedDepositIndexes: result.unmatchedDeposits.map(index),
      matchedCount: result.matchedCount,
      lowConfidenceCount: result.lowConfidenceCount,
      ambiguousCount: result.ambiguousCount,
      missingDepositCount: result.missingDepositCount,
      noDepositExpectedCount: result.noDepositExpectedCount,
      mismatchCount: result.mismatchCount,
      duplicateDepositsCount: result.duplicateDepositsCount,
    }).toEqual(golden.depositMatch);
  });

  it('links the acknowledgements the analysis cites', () => {
    const links = engine.linkAcks([claims.handle], [ca.handle, fa.handle]);
    const codes = Object.fromEntries(Object.entries(links).map(([id, link]) => [id, engine.ackCodeLabel(link)]));
    // The never-paid and proof items of the golden analysis cite the same codes.
    for (const item of golden.items as { submittedId?: string | null; codes: string[] }[]) {
      const ack = item.codes.find((c) => c.startsWith('277CA-') || c.startsWith('999-'));
      if (ack && item.submittedId) expect(codes[item.submittedId], item.submittedId).toBe(ack);
    }
    const rejected = golden.items.find((i: { id: string }) => i.id === 'reject:s1:c5');
    expect(rejected.reason.startsWith(engine.ackRejectionText(links['s1:c5']!))).toBe(true);
    expect(links['s1:c5']!.firstAcceptedDate).toBe('2026-01-11');
    expect(links['s1:c7']).toBeUndefined();
    expect(engine.idDigitsMatch('99-0000002', '990000002')).toBe(true);
    expect(engine.ackCodeLabel({ claim: null, batch: null, firstAcceptedDate: '' })).toBe('999-?');
  });
});
