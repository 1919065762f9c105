// Reading chosen bank statements into deposits: each file as text, in the
// order chosen, through the engine's statement reader. A file that cannot be
// read is named with its reason and the others still count.
import type { BankDeposit } from '../../engine/facade';

export interface BankImport {
  deposits: BankDeposit[];
  /** "<file name>: <reason>" of each file that could not be read. */
  failures: string[];
}

export async function readBankFiles(
  files: readonly Pick<File, 'name' | 'text'>[],
  parse: (text: string, fileName: string) => Promise<BankDeposit[]>,
): Promise<BankImport> {
  const out: BankImport = { deposits: [], failures: [] };
  for (const file of files) {
    try {
      out.deposits.push(...(await parse(await file.text(), file.name)));
    } catch (error) {
      out.failures.push(`${file.name}: ${error instanceof Error ? error.message : String(error)}`);
    }
  }
  return out;
}
