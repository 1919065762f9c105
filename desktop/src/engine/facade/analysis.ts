// The analysis functions of the engine, under the names the rest of the front end uses.
import type { EngineCore } from './core';
import type { Analysis, AnalysisOptions, AnalysisOverview, AnalysisTables, FeeScheduleImport, MpfsSettings } from './analysis_types';
import type { EngineHandle } from './store';

/** The files of one analysis, by the handles the engine store gave them. */
export interface AnalysisFiles {
  remits: EngineHandle[];
  submissions?: EngineHandle[];
  acks?: EngineHandle[];
}

export function analysisApi(core: EngineCore) {
  let tables: AnalysisTables | undefined;
  return {
    /**
     * Every analysed line, the ranked recovery queue, baselines, payer rows,
     * patterns, prompt-pay candidates and the summary of the held files. Pass
     * `options.today` to fix the date; the current UTC date otherwise.
     */
    analyze: (files: AnalysisFiles, options: AnalysisOptions = {}): Analysis =>
      core.json('analyze', { remits: files.remits, submissions: files.submissions ?? [], acks: files.acks ?? [], options }),
    /**
     * The same analysis, kept in the engine under a new handle that replaces
     * (and releases) the one kept before; answers the handle with the small
     * parts. Writers and queries read the kept analysis by that handle.
     */
    analyzeKeep: (files: AnalysisFiles, options: AnalysisOptions = {}): AnalysisOverview =>
      core.json('analyze_keep', { remits: files.remits, submissions: files.submissions ?? [], acks: files.acks ?? [], options }),
    /**
     * Contract rates read from a fee-schedule CSV (none when no procedure or
     * amount column is found), whether those columns were found, and the rows left out.
     */
    parseFeeScheduleCsv: (text: string): FeeScheduleImport => core.json('parse_fee_schedule_csv', undefined, text),
    /** The Medicare price in cents under the settings, or null for a code outside the built-in table. */
    mpfsPrice: (procedure: string, settings: Partial<MpfsSettings> = {}): number | null =>
      core.json('mpfs_price', { procedure, settings }),
    /** Label tables, Medicare pricing tables and default settings (read once). */
    analysisTables: (): AnalysisTables => (tables ??= core.json('analysis_tables')),
  };
}
