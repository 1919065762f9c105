// The sample data adopted into the engine's store as the tests load it: the
// 837 as s1, the 835 files as r1, r2, ... in their order.
import type { Engine } from '../../src/engine/facade';

export function adoptDemoFiles(engine: Engine, today: string): { remits: number[]; submissions: number[] } {
  const remits: number[] = [];
  const submissions: number[] = [];
  for (const file of engine.buildDemoFiles(today).files) {
    if (file.name.endsWith('.837')) submissions.push(engine.adoptFile('837', file.text, file.name, 's1').handle);
    else remits.push(engine.adoptFile('835', file.text, file.name, `r${remits.length + 1}`).handle);
  }
  return { remits, submissions };
}
