// Beside the files: the practice-management CSV files whose import fell short
// (rows left out, or nothing taken), each told while the file is loaded, and
// the files whose mapping dialog was dismissed, each told until a file of that
// name is imported or everything is cleared.
import type { LoadStep } from '../state';
import { importedText, importFellShort, notImportedText } from './csv_outcomes';

export function CsvNotices({ load, notImported }: { load: readonly LoadStep[]; notImported: readonly string[] }) {
  const lines = [
    ...load.flatMap((step) => (step.kind === 'csv' && importFellShort(step.imported) ? [importedText(step.name, step.imported)] : [])),
    ...notImported.map(notImportedText),
  ];
  if (!lines.length) return null;
  return (
    <div role="alert" aria-label="CSV imports" className="rounded-lg border border-warn bg-warn-soft px-3 py-2 text-sm text-warn">
      {lines.map((line, i) => (
        <p key={i}>{line}</p>
      ))}
    </div>
  );
}
