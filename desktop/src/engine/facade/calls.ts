// Every entry of the engine, as the facade calls it: `qv_<name>` takes the
// named arguments `args` (sent as JSON) and the `payload` (a text or bytes),
// and answers `answer`. The facade's calls (core.ts) take their types from
// here, so an entry name that the engine lacks does not compile, and neither do
// arguments of the wrong shape. An entry answers one of three ways: a JSON
// record (`JsonCalls`), raw bytes (`ByteCalls`: a file, or a framed record the
// facade reads itself) or a text (`TextCalls`). The record tests check every
// JSON answer against its `answer` type, key by key.
import type { AckLink } from './ack_link';
import type {
  Analysis,
  AnalysisOptions,
  AnalysisOverview,
  AnalysisTables,
  FeeScheduleImport,
  KeptFeeSchedule,
  MpfsSettings,
} from './analysis_types';
import type { BankDeposit, BankStatementRead, EngineDepositMatchResult } from './bank';
import type { CarcEntry, CodeTables, RarcEntry } from './codes_types';
import type { ExportColumnCatalog, ExportLayout, ExportTarget } from './exports';
import type {
  AckFile,
  CsvColumnMapping,
  CsvField,
  CsvTemplate,
  DemoFileSet,
  FileType,
  SubmissionFile,
} from './format_types';
import type { CsvIntake, IntakeEntry } from './intake';
import type { PaymentCardsQuery } from './payment_queries';
import type { FileNote, PaymentCards, PromptPayWindow, TrendMonth } from './payment_queries_types';
import type { RedactedName, RedactionCategory, SegmentView } from './phi_redactor';
import type { RemitFile, SlimRemitFile } from './remit_types';
import type { AppealLetter, WorkItem, WorkItemMap } from './reports';
import type { Adopted, EngineHandle } from './store';
import type { TinFilterResult } from './tin_isolation';
import type { DetectedDelimiters, LeftOutRows, TokenizedX12 } from './types';
import type { ClaimDetail, ClaimsPage, ClaimsQuery, QueueQuery, QueueWindow, WorkSummary } from './view_queries_types';
import type { OpenedWorkbook } from './workbook_export';

type Handles = readonly EngineHandle[];

/** The files an analysis reads, by handle. */
interface AnalysisArgs {
  remits: Handles;
  submissions?: Handles;
  acks?: Handles;
  options?: AnalysisOptions;
}

/** What a writer reads: the analysed files and the kept analysis, at a moment (ISO 8601 UTC). */
interface WriterArgs {
  remits: Handles;
  analysis: EngineHandle;
  now: string;
}

/** A recovery item's appeal letter, for the workspace it is written for. */
interface LetterArgs extends WriterArgs {
  itemId: string;
  workspaceName?: string;
  tin?: string;
}

/** A file's name and size in a batch whose bytes follow one after the other in the payload. */
interface BatchArgs {
  files: readonly { name: string; size: number }[];
}

/** The payload of the calls that read one file's text. */
type Text = string;
/** The payload of the calls that read bytes, or several buffers read as one. */
type Bytes = Uint8Array | readonly Uint8Array[];

/** The entries that answer JSON. */
export interface JsonCalls {
  // Ingestion primitives.
  detect_delimiters: { payload: Text; answer: DetectedDelimiters };
  tokenize_x12: { payload: Text; answer: TokenizedX12 };
  parse_money: { args: { value: string | number | null }; answer: number };
  format_cents: { args: { cents: number; symbol?: boolean; sign?: boolean }; answer: string };
  sniff_file_type: { payload: Text; answer: FileType };

  // Parsers.
  parse835: { args: { name: string; fileId: string; size?: number }; payload: Text; answer: RemitFile };
  parse835_counts: {
    args: { name: string; fileId: string; size?: number };
    payload: Text;
    answer: { payments: number; claims: number; serviceLines: number; adjustments: number; issues: number; segments: number };
  };
  parse_837: { args: { name: string; fileId: string }; payload: Text; answer: SubmissionFile };
  parse_ack: { args: { name: string; fileId: string }; payload: Text; answer: AckFile };
  parse_files: { args: BatchArgs; payload: Bytes; answer: { count: number; names: string[] } };
  parse_files_release: { answer: null };
  build_demo_files: { args: { today: string }; answer: DemoFileSet };

  // The store of held files.
  store_adopt: {
    args: { kind: '835' | '837' | 'ack'; name: string; fileId: string; size?: number };
    payload: Text;
    answer: Adopted<SlimRemitFile> | Adopted<SubmissionFile> | Adopted<AckFile>;
  };
  store_adopt_csv: {
    args: { rows: string[][]; lines?: readonly number[]; mapping: CsvColumnMapping; name: string; fileId?: string };
    answer: Adopted<SubmissionFile>;
  };
  store_release: { args: { handle: EngineHandle }; answer: boolean };
  store_clear: { answer: null };
  intake_files: { args: BatchArgs & { progress?: boolean }; payload: Bytes; answer: IntakeEntry[] };
  intake_csv: {
    args: { rows: string[][]; lines?: readonly number[]; mapping: CsvColumnMapping; name: string };
    answer: CsvIntake;
  };
  warm_up: { args: { copies?: number }; answer: null };

  // Code reference.
  lookup_carc: { args: { code: string }; answer: CarcEntry | null };
  lookup_rarc: { args: { code: string }; answer: RarcEntry | null };
  code_tables: { answer: CodeTables };

  // Practice-management CSV import.
  csv_catalog: { answer: { fields: CsvField[]; pmSystems: string[] } };
  normalize_header: { args: { text: string }; answer: string };
  normalize_csv_date: { args: { text: string }; answer: string };
  auto_map_columns: { args: { header: readonly string[]; pmSystem?: string }; answer: CsvColumnMapping };
  make_csv_template: {
    args: { name: string; pmSystem: string; header: readonly string[]; mapping: CsvColumnMapping; id?: string };
    answer: CsvTemplate;
  };
  apply_csv_template: { args: { header: readonly string[]; template: CsvTemplate }; answer: CsvColumnMapping };
  best_csv_template: { args: { header: readonly string[]; templates: readonly CsvTemplate[] }; answer: number | null };
  import_csv_templates: { payload: Text; answer: CsvTemplate[] };
  csv_rows_left_out: { args: { rows: string[][]; lines?: readonly number[]; mapping: CsvColumnMapping }; answer: LeftOutRows };
  csv_to_submission_file: {
    args: { rows: string[][]; lines?: readonly number[]; mapping: CsvColumnMapping; fileName: string; fileId?: string };
    answer: SubmissionFile;
  };

  // The analysis.
  analyze: { args: AnalysisArgs; answer: Analysis };
  analyze_keep: { args: AnalysisArgs; answer: AnalysisOverview };
  keep_fee_schedule: { payload: Text; answer: KeptFeeSchedule };
  parse_fee_schedule_csv: { payload: Text | Bytes; answer: FeeScheduleImport };
  mpfs_price: { args: { procedure: string; settings?: Partial<MpfsSettings> }; answer: number | null };
  analysis_tables: { answer: AnalysisTables };
  anomaly_claim_id: { args: { analysis: EngineHandle }; answer: string | null };

  // Bank statements and deposits.
  parse_bank_file: { args: { fileName: string }; payload: Text; answer: BankDeposit[] };
  read_bank_file: { args: { fileName: string }; payload: Text | Bytes; answer: BankStatementRead };
  parse_bai2: { args: { fileName: string }; payload: Text; answer: BankDeposit[] };
  parse_bank_csv: { args: { fileName: string }; payload: Text; answer: BankDeposit[] };
  normalize_bank_date: { payload: Text; answer: string };
  normalize_ref: { payload: Text; answer: string };
  extract_trace: { payload: Text; answer: string };
  match_deposits: { args: { remits: Handles; deposits: readonly BankDeposit[] }; answer: EngineDepositMatchResult };

  // Workspace isolation and acknowledgements.
  normalize_tin: { payload: Text; answer: string };
  tin_key: { args: { tin: string; npi: string }; answer: string };
  filter_by_tin: {
    args: { remits: Handles; subs: Handles; tin: string; includeUnknownTin: boolean };
    answer: TinFilterResult;
  };
  link_acks: { args: { subs: Handles; acks: Handles }; answer: Record<string, AckLink> };
  id_digits_match: { args: { a: string; b: string }; answer: boolean };
  ack_code_label: { args: { link: AckLink }; answer: string };
  ack_rejection_text: { args: { link: AckLink }; answer: string };

  // The page's redactor.
  redactor_reset: { args: { enabled: boolean }; answer: null };
  redactor_seed: { args: { remits: Handles; subs: Handles }; answer: null };
  redactor_enabled: { answer: boolean };
  redactor_token: { args: { category: RedactionCategory; value: string }; answer: string };
  redactor_name: { args: { last: string; first: string }; answer: RedactedName };
  redactor_display_name: { args: { last: string; first: string }; answer: string };
  redactor_patient_key_display: { args: { key: string }; answer: string };
  redactor_redact_segment: {
    args: { elements: readonly string[]; componentSeparator?: string };
    answer: string[];
  };
  segment_views: { args: { handle: EngineHandle; first?: number; last?: number }; answer: SegmentView[] };
  raw_segment_text: { args: { handle: EngineHandle }; answer: string };

  // The views' queries.
  set_work_items: { args: { items: WorkItemMap }; answer: null };
  set_work_item: { args: { key: string; item: WorkItem | null }; answer: null };
  work_summary: { args: { analysis: EngineHandle }; answer: WorkSummary };
  queue_window: { args: QueueQuery; answer: QueueWindow };
  queue_prepare_search: { args: { analysis: EngineHandle }; answer: null };
  queue_payers: { args: { analysis: EngineHandle }; answer: string[] };
  claims_page: { args: ClaimsQuery; answer: ClaimsPage };
  claim_detail: { args: { analysis: EngineHandle; claimId: string }; answer: ClaimDetail | null };
  payment_cards: { args: PaymentCardsQuery; answer: PaymentCards };
  file_notes: { args: { remits: Handles }; answer: FileNote[] };
  bank_tie_out: {
    args: { remits: Handles; deposits: readonly BankDeposit[] };
    answer: { match: EngineDepositMatchResult; unmatched: { index: number; trace: string }[] };
  };
  prompt_pay_window: { args: { analysis: EngineHandle; offset?: number; count?: number }; answer: PromptPayWindow };
  trend_months: { args: { analysis: EngineHandle; today?: string }; answer: TrendMonth[] };

  // Export layouts, the workbook's stream and the letters' text.
  export_column_catalog: { answer: ExportColumnCatalog };
  preset_export_layouts: { answer: ExportLayout[] };
  make_export_layout: {
    args: { id: string; name: string; target: ExportTarget; enabledKeys?: readonly string[] };
    answer: ExportLayout;
  };
  workbook_stream_open: { args: WriterArgs; answer: OpenedWorkbook };
  workbook_stream_close: { args: { stream: number }; answer: null };
  compose_appeal_letter: { args: LetterArgs; answer: AppealLetter };
}

/** The entries that answer raw bytes. */
export interface ByteCalls {
  inflate_raw: { args: { limit?: number } | undefined; payload: Bytes };
  deflate_raw: { payload: Bytes };
  /** One entry of the last parse batch: a 4-byte length, the entry's JSON, then an X12 file's text. */
  parse_files_take: { args: { index: number } };
  /** The workbook's next step: a completion flag, then the XML of its parts. */
  workbook_stream_next: { args: { stream: number; budget?: number } };
  /** The local headers and the central directory of a zip of the given parts. */
  zip_frame: { args: { parts: readonly { name: string; crc: number; size: number; compressedSize: number }[] } };
  export_workbook_xlsx: { args: WriterArgs };
  export_service_lines_csv: { args: { remits: Handles; analysis: EngineHandle } };
  export_layout_csv: { args: { layout: ExportLayout; remits: Handles; analysis: EngineHandle } };
  export_deadlines_ics: { args: { analysis: EngineHandle; now: string } };
  export_qbo_deposits_csv: { args: { remits: Handles } };
  export_quickbooks_iif: { args: { remits: Handles } };
  export_raw_x12: { args: { remits: Handles } };
  monthly_report_pdf: { args: WriterArgs & { workspaceName?: string; tin?: string; workItems?: WorkItemMap } };
  appeal_letter_pdf: { args: LetterArgs };
  appeal_letter_docx: { args: LetterArgs };
  claim_eob_pdf: { args: { remits: Handles; claimId: string; now: string } };
}

/** The entries that answer a text (UTF-8) that is not JSON. */
export interface TextCalls {
  decode_file_bytes: { payload: Bytes };
}

export type EngineCalls = JsonCalls & ByteCalls & TextCalls;
export type EngineEntry = keyof EngineCalls;
export type JsonEntry = keyof JsonCalls;

type ArgsOf<C> = C extends { args: infer A } ? A : undefined;
type PayloadOf<C> = C extends { payload: infer P } ? P : undefined;

/** The named arguments of an entry (undefined where it takes none). */
export type EntryArgs<E extends EngineEntry> = ArgsOf<EngineCalls[E]>;
/** The payload of an entry (undefined where it reads none). */
export type EntryPayload<E extends EngineEntry> = PayloadOf<EngineCalls[E]>;

/**
 * What a call of the entry passes after its name: the arguments, then the
 * payload; either may be left out where the entry takes none (or where
 * undefined is one of its forms).
 */
export type CallInput<E extends EngineEntry> =
  undefined extends EntryPayload<E>
    ? undefined extends EntryArgs<E>
      ? [args?: EntryArgs<E>, payload?: EntryPayload<E>]
      : [args: EntryArgs<E>, payload?: EntryPayload<E>]
    : [args: EntryArgs<E>, payload: EntryPayload<E>];

/** The record a JSON entry answers. */
export type AnswerOf<E extends JsonEntry> = JsonCalls[E]['answer'];
