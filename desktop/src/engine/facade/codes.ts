// The code reference under the names the rest of the front end uses. Lookups go
// to the engine; the static tables are fetched once per engine and then shared.
import type { EngineCore } from './core';
import type { CarcEntry, CodeTables, RarcEntry } from './codes_types';

export function codesApi(core: EngineCore) {
  let tables: CodeTables | undefined;
  const codeTables = (): CodeTables => (tables ??= core.json('code_tables'));
  return {
    /** The CARC's entry (code upper-cased, not trimmed), or undefined when the table lacks it. */
    lookupCarc: (code: string): CarcEntry | undefined =>
      core.json('lookup_carc', { code }) ?? undefined,
    /** The RARC's entry (code upper-cased, not trimmed), or undefined when the list lacks it. */
    lookupRarc: (code: string): RarcEntry | undefined =>
      core.json('lookup_rarc', { code }) ?? undefined,
    codeTables,
    /** A CARC's own advice, else its category's advice. */
    carcAdvice: (entry: CarcEntry): string => entry.action ?? codeTables().carcCategoryAdvice[entry.category],
  };
}
