// Reading chosen bank statements into deposits: each file's bytes, in the
// order chosen, through the engine's statement reader (which decodes them as
// it decodes every file), and the lines that say
// what the import loaded, which columns it read and what it left out. A file
// that cannot be read is named with its reason and the others still count.
import type { BankStatementRead } from '../../engine/facade';
import type { Tone } from '../../app/ui';
import { columnsReadTexts, countOf, leftOutText, namedRowsText, notTextRowsText, skippedRowsText } from '../shared/format';
import { importMessage } from './payment_texts';

export interface BankFileRead {
  fileName: string;
  read: BankStatementRead;
}

export interface BankImport {
  /** Every file read, in the order chosen. */
  files: BankFileRead[];
  /** "<file name>: <reason>" of each file that could not be read. */
  failures: string[];
}

export async function readBankFiles(
  files: readonly Pick<File, 'name' | 'arrayBuffer'>[],
  read: (bytes: Uint8Array, fileName: string) => Promise<BankStatementRead>,
): Promise<BankImport> {
  const out: BankImport = { files: [], failures: [] };
  for (const file of files) {
    try {
      out.files.push({ fileName: file.name, read: await read(new Uint8Array(await file.arrayBuffer()), file.name) });
    } catch (error) {
      out.failures.push(`${file.name}: ${error instanceof Error ? error.message : String(error)}`);
    }
  }
  return out;
}

/** The deposits of every file read, in the order chosen. */
export const importedDeposits = (imported: BankImport) => imported.files.flatMap((f) => f.read.deposits);

/** A line of the view's message; only the ok one is plain success, a neutral one plain information. */
export interface MessageLine {
  tone: Extract<Tone, 'ok' | 'neutral' | 'warn' | 'bad'>;
  text: string;
}

/** Why a file gave nothing at all, in the user's words. */
const problemTexts: Record<NonNullable<BankStatementRead['problem']>, string> = {
  noHeaderRow:
    'has no header row: none of its first 20 lines names a date column (such as Date or Posted) and an amount column ' +
    '(such as Amount, Credit, Deposit or Net), so no row was read.',
  noAmountColumn: 'has no amount column: no header cell names Amount, Credit, Deposit or Net, so no row was read.',
};

/**
 * Which header cells a CSV statement was read from, so that a wrong pick shows
 * at once: 'read the date from "Posting Date", the amount from "Amount", …'.
 * Empty for a file without columns (BAI2, or one that could not be read).
 */
export function bankColumnsText({ columns, headerLine }: Pick<BankStatementRead, 'columns' | 'headerLine'>): string {
  const named = columnsReadTexts([
    ['the date', columns.date],
    ['the amount', columns.amount],
    ['the description', columns.description],
    ['the trace', columns.trace],
    ['the direction', columns.direction],
  ]);
  if (named.length === 0) return '';
  const below = headerLine > 1 ? `the header on line ${headerLine} (the lines above it are not rows): ` : '';
  return `read ${below}${named.join(', ')}.`;
}

/** What one file read and left out, or null when there is nothing to say of it. */
function fileLine({ fileName, read }: BankFileRead): MessageLine | null {
  if (read.problem) return { tone: 'bad', text: `${fileName} ${problemTexts[read.problem]}` };
  const parts: string[] = [];
  if (read.skipped.count > 0) parts.push(skippedRowsText(read.skipped));
  const undated = read.undated.count;
  if (undated > 0)
    parts.push(
      `${countOf(undated, 'deposit')} ${undated === 1 ? 'has' : 'have'} no date, so a payment of the same amount ` +
        `matches ${undated === 1 ? 'it' : 'them'} on any date: ${namedRowsText(read.undated)}.`,
    );
  const unclear = read.unclearType?.count ?? 0;
  if (unclear > 0)
    parts.push(
      `${countOf(unclear, 'deposit')} ${unclear === 1 ? 'has a type that says' : 'have types that say'} neither money in nor ` +
        `money out, so ${unclear === 1 ? 'it was' : 'they were'} loaded as ${unclear === 1 ? 'a deposit' : 'deposits'}: ` +
        `${namedRowsText(read.unclearType)}.`,
    );
  const notText = notTextRowsText(read.notText ?? { count: 0, rows: [] });
  if (notText) parts.push(notText);
  // Debits are ordinary beside deposits; in a file that gave none they are why.
  if (read.deposits.length === 0 && read.notCredits > 0)
    parts.push(read.notCredits === 1 ? '1 row is a debit or a zero amount, not a deposit.' : `${read.notCredits} rows are debits or zero amounts, not deposits.`);
  const columns = bankColumnsText(read);
  // Totals and balance lines are no transactions: told, not warned of.
  const left = read.leftOut && read.leftOut.count > 0 ? `Left out ${leftOutText(read.leftOut)}.` : '';
  const told = [columns, left].filter(Boolean);
  if (parts.length === 0) return told.length ? { tone: 'neutral', text: `${fileName}: ${told.join(' ')}` } : null;
  return { tone: read.deposits.length === 0 ? 'bad' : 'warn', text: `${fileName}: ${[...told, ...parts].join(' ')}` };
}

/**
 * The message after an import: how many deposits were loaded (or that none
 * were), then per file the columns it read and what it left out, then the files
 * that could not be read. A load that left something out is a warning; one
 * that loaded nothing, a failure; the columns read are plain information.
 */
export function importLines(imported: BankImport): MessageLine[] {
  const files = imported.files.flatMap((f) => fileLine(f) ?? []);
  const failures = imported.failures.map((text): MessageLine => ({ tone: 'bad', text: `Could not read ${text}` }));
  const loaded = importedDeposits(imported).length;
  const leftOut = files.some((line) => line.tone !== 'neutral') || failures.length > 0;
  const summary: MessageLine[] = [];
  if (loaded > 0) summary.push({ tone: leftOut ? 'warn' : 'ok', text: importMessage(loaded) });
  // A file without a header row or an amount column says so instead.
  else if (imported.files.some((f) => !f.read.problem)) summary.push({ tone: 'bad', text: importMessage(0) });
  return [...summary, ...files, ...failures];
}
