// The analysis functions of the engine, under the names the rest of the front end uses.
import type { EngineCore } from './core';
import type { AnalysisTables, FeeScheduleRow, MpfsSettings } from './analysis_types';

export function analysisApi(core: EngineCore) {
  let tables: AnalysisTables | undefined;
  return {
    /** Contract rates read from a fee-schedule CSV; empty when no procedure or amount column is found. */
    parseFeeScheduleCsv: (text: string): FeeScheduleRow[] => core.json('parse_fee_schedule_csv', undefined, text),
    /** The Medicare price in cents under the settings, or null for a code outside the built-in table. */
    mpfsPrice: (procedure: string, settings: Partial<MpfsSettings> = {}): number | null =>
      core.json('mpfs_price', { procedure, settings }),
    /** Label tables, Medicare pricing tables and default settings (read once). */
    analysisTables: (): AnalysisTables => (tables ??= core.json<AnalysisTables>('analysis_tables')),
  };
}
