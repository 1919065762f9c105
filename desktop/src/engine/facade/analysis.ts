// The analysis functions of the engine, under the names the rest of the front end uses.
import type { AnswerOf } from './calls';
import type { EngineCore } from './core';
import type { JsonText } from './json_text';
import type {
  Analysis,
  AnalysisOptions,
  AnalysisOverview,
  AnalysisTables,
  FeeScheduleImport,
  KeptFeeSchedule,
  MpfsSettings,
} from './analysis_types';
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
     * Keeps the fee schedule in the engine, indexed, in place of the one kept
     * before; an analysis whose options name the answered key
     * (`feeScheduleKey`) prices against it without the rows being sent again.
     * The rows come as their JSON text (`JSON.stringify` of the list): a
     * schedule of many rows crosses to the engine worker as one text, which
     * costs the page's thread far less than the rows themselves.
     */
    keepFeeSchedule: (rowsJson: string): KeptFeeSchedule => core.json('keep_fee_schedule', undefined, rowsJson),
    /**
     * Contract rates read from a fee-schedule CSV (none when no procedure or
     * amount column is found), whether those columns were found, and the rows
     * left out. The file's bytes are decoded as every file is (UTF-8, UTF-16
     * with a byte-order mark, windows-1252); a text is read as it stands.
     */
    parseFeeScheduleCsv: (file: string | Uint8Array): FeeScheduleImport => core.json('parse_fee_schedule_csv', undefined, file),
    /**
     * The same answer as its JSON text (read it with `readJsonText`): a schedule
     * of many rows crosses from the engine worker to the page as one string.
     */
    parseFeeScheduleCsvText: (file: string | Uint8Array): JsonText<AnswerOf<'parse_fee_schedule_csv'>> =>
      core.text('parse_fee_schedule_csv', undefined, file),
    /** The Medicare price in cents under the settings, or null for a code outside the built-in table. */
    mpfsPrice: (procedure: string, settings: Partial<MpfsSettings> = {}): number | null =>
      core.json('mpfs_price', { procedure, settings }),
    /** Label tables, Medicare pricing tables and default settings (read once). */
    analysisTables: (): AnalysisTables => (tables ??= core.json('analysis_tables')),
  };
}
