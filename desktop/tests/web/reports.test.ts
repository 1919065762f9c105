// The printed documents' facade: the composed letter's record, and the errors
// of ill-formed calls (unknown items and claims, a bad moment, bad work items).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { loadEngine, type AppealLetter, type ExportSource, type WorkItemMap } from '../../src/engine/facade';

const engine = await loadEngine();
const fixture = (name: string) => readFileSync(fileURLToPath(new URL(`../fixtures/recovery/${name}`, import.meta.url)), 'utf8');
const workspace = { name: 'Example Workspace', tin: '12-3456789' };
const now = '2026-03-02T08:00:00.000Z';
let source: ExportSource;

beforeEach(() => {
  const remits = [engine.adoptFile('835', fixture('remit.835'), 'remit.835', 'r1').handle];
  const submissions = [engine.adoptFile('837', fixture('claims.837'), 'claims.837', 's1').handle];
  const acks = [engine.adoptFile('ack', fixture('acks.277'), 'acks.277', 'a1').handle];
  engine.resetRedactor(false, remits, submissions);
  source = { remits, analysis: engine.analyzeKeep({ remits, submissions, acks }, { today: '2026-03-01' }).handle };
});
afterEach(() => engine.clearStore());

describe('printed documents', () => {
  it('composes the letter the PDF and DOCX forms print', () => {
    const letter: AppealLetter = engine.composeAppealLetter(source, 'denial:r1:t0:c2:l0', workspace, now);
    expect(Object.keys(letter).sort()).toEqual(['paragraphs', 'subject']);
    expect(letter.subject).toBe('Timely Filing Appeal with Proof of Submission \u2014 PCN C29 / ICN ICNC29');
    expect(letter.paragraphs).toHaveLength(12);
    expect(letter.paragraphs[0]).toBe('Date: 2026-03-02');
    const pdf = new TextDecoder('latin1').decode(engine.appealLetterPdf(source, 'denial:r1:t0:c2:l0', workspace, now));
    expect(pdf.startsWith('%PDF-1.4\n')).toBe(true);
    expect(pdf).toContain('(RE: Timely Filing Appeal with Proof of Submission - PCN C29 / ICN ICNC29) Tj');
  });

  it('takes the reviewer totals from the work items passed', () => {
    const text = (items: WorkItemMap) =>
      new TextDecoder('latin1').decode(engine.exportMonthlyReportPdf(source, workspace, items, now));
    const key = 'denial|GLOBEX HEALTH|C29|90837|2025-10-01';
    const recovered = text({ [key]: { status: 'recovered', recoveredCents: 12345, updatedAt: now } });
    expect(recovered).toContain('(Actually Recovered \\(Collected\\)) Tj ET\nBT /F1 8.5 Tf 0.10 0.12 0.18 rg 237.0');
    expect(recovered).toContain('($123.45) Tj');
    expect(text({})).not.toContain('($123.45) Tj');
  });

  it('refuses unknown records and ill-formed arguments by name', () => {
    const error = (name: string, message: string) => expect.objectContaining({ name, message });
    expect(() => engine.appealLetterPdf(source, 'denial:nowhere', workspace, now)).toThrowError(
      error('ArgumentError', 'the analysis has no recovery item denial:nowhere'),
    );
    expect(() => engine.exportClaimEobPdf(source, 'r1:t0:c99', now)).toThrowError(
      error('ArgumentError', 'no claim r1:t0:c99 among the files'),
    );
    expect(() => engine.exportClaimEobPdf(source, 'r1:t0:c0', '2026-13-01T00:00:00.000Z')).toThrowError(
      error('ArgumentError', 'argument now must be a UTC timestamp such as 2026-03-01T14:05:09.123Z'),
    );
    const bad = { k: { status: 'done', updatedAt: now } } as unknown as WorkItemMap;
    expect(() => engine.exportMonthlyReportPdf(source, workspace, bad, now)).toThrowError(
      error('ArgumentError', 'workItems["k"].status must be one of todo, confirmed, appealed, rebilled, written_off, recovered'),
    );
    const fractional = { k: { status: 'todo', confirmedCents: 1.5, updatedAt: now } } as WorkItemMap;
    expect(() => engine.exportMonthlyReportPdf(source, workspace, fractional, now)).toThrowError(
      error('ArgumentError', 'workItems["k"].confirmedCents must be a whole number of cents'),
    );
  });
});
