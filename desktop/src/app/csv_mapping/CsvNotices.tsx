// Beside the files: the practice-management CSV files whose import fell short
// (rows left out because something in them could not be read, or nothing
// taken) as a warning, the complete imports that left a ledger's or a
// report's rows out by design in the success tone, each told while the file
// is loaded; and the files whose mapping dialog was dismissed, each told until
// a file of that name is imported or everything is cleared.
import type { LoadStep } from '../state';
import { importedText, importFellShort, importLeftRowsOut, notImportedText } from './csv_outcomes';

export function CsvNotices({ load, notImported }: { load: readonly LoadStep[]; notImported: readonly string[] }) {
  const told = (keep: (step: Extract<LoadStep, { kind: 'csv' }>) => boolean) =>
    load.flatMap((step) => (step.kind === 'csv' && keep(step) ? [importedText(step.name, step.imported)] : []));
  const warnings = [...told((step) => importFellShort(step.imported)), ...notImported.map(notImportedText)];
  const done = told((step) => importLeftRowsOut(step.imported));
  if (!warnings.length && !done.length) return null;
  return (
    <>
      {warnings.length > 0 && (
        <div role="alert" aria-label="CSV imports" className="rounded-lg border border-warn bg-warn-soft px-3 py-2 text-sm text-warn">
          {warnings.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      )}
      {done.length > 0 && (
        <div role="status" aria-label="CSV imports done" className="rounded-lg border border-ok bg-ok-soft px-3 py-2 text-sm text-ok">
          {done.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      )}
    </>
  );
}
