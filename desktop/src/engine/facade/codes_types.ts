// Records of the code reference as the engine writes them.

export type CarcCategory = 'patient' | 'contractual' | 'rebill' | 'appeal' | 'cob' | 'eligibility' | 'info';

export type CoreScenarioId = 'S1' | 'S2' | 'S3' | 'S4';

/** One claim adjustment reason code with its title, category, usual CAS groups and advice. */
export interface CarcEntry {
  code: string;
  title: string;
  category: CarcCategory;
  groups: string[];
  /** Advice specific to this code; absent when the category's advice applies. */
  action?: string;
  coreScenario?: CoreScenarioId;
}

/** One remittance advice remark code; `alert` is present (true) only on notices. */
export interface RarcEntry {
  code: string;
  text: string;
  alert?: true;
}

export interface CoreScenario {
  id: CoreScenarioId;
  label: string;
  summary: string;
}

/** The static tables and labels the views render from; keyed tables are read by exact key. */
export interface CodeTables {
  carcTable: CarcEntry[];
  rarcList: RarcEntry[];
  carcCategoryLabels: Record<CarcCategory, string>;
  carcCategoryAdvice: Record<CarcCategory, string>;
  coreScenarios: Record<CoreScenarioId, CoreScenario>;
  casGroupLabels: Record<string, string>;
  plbReasonNames: Record<string, string>;
  claimStatusNames: Record<string, string>;
  claimStatusShortNames: Record<string, string>;
}
