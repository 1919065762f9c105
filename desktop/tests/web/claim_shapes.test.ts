// Remittances, claims and acknowledgements in the shapes payers and
// clearinghouses send, through the WebAssembly build: the same cases as the
// native engine test (fixtures/claim_shapes/claim_shapes.json), with the same
// answers.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine, type AnalysisOptions } from '../../src/engine/facade';
import { differences, segmentsText } from './case_answers';

const engine = await loadEngine();

interface Shapes {
  files: Record<string, string[]>;
  cases: {
    name: string;
    remits?: string[];
    claims?: string[];
    acks?: string[];
    options?: AnalysisOptions;
    expect: unknown;
  }[];
}

const shapes = JSON.parse(
  readFileSync(fileURLToPath(new URL('../fixtures/claim_shapes/claim_shapes.json', import.meta.url)), 'utf8'),
) as Shapes;
const text = (name: string) => segmentsText(shapes.files[name]!);

describe('claims, remittances and acknowledgements as payers and clearinghouses send them, through the engine', () => {
  it.each(shapes.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    // Ids as the parse batch numbers them: r1..., s1..., a1...
    const remits = (c.remits ?? []).map((name, i) => ({ name, id: `r${i + 1}` }));
    const claims = (c.claims ?? []).map((name, i) => ({ name, id: `s${i + 1}` }));
    const acks = (c.acks ?? []).map((name, i) => ({ name, id: `a${i + 1}` }));
    const read: Record<string, unknown> = {
      remits: remits.map((f) => engine.parse835(text(f.name), f.name, { fileId: f.id })),
      claims: claims.map((f) => engine.parse837(text(f.name), f.name, { fileId: f.id })),
      acks: acks.map((f) => engine.parseAck(text(f.name), f.name, { fileId: f.id })),
    };
    try {
      const files = {
        remits: remits.map((f) => engine.adoptFile('835', text(f.name), f.name, f.id).handle),
        submissions: claims.map((f) => engine.adoptFile('837', text(f.name), f.name, f.id).handle),
        acks: acks.map((f) => engine.adoptFile('ack', text(f.name), f.name, f.id).handle),
      };
      read.analysis = engine.analyze(files, c.options ?? {});
    } finally {
      engine.clearStore();
    }
    expect(differences(read, c.expect, c.name)).toEqual([]);
  });
});
