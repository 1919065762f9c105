// The card "Custom PM CSV mapping templates (<n>)": import and export the
// saved mapping templates as JSON, list them, delete one.
import { useState } from 'react';
import type { CsvTemplate } from '../../engine/facade';
import { Badge, Button, Card } from '../ui';
import type { CsvTemplateTools } from '../csv_mapping/template_tools';
import { withImportedTemplates, withoutTemplate } from '../csv_mapping/template_list';
import { exportFileName, exportKinds } from '../save_export';
import { vaultTexts } from '../vault/messages';
import { alerted as failure, type StatusMessage } from '../vault/session';
import { JsonFileButton } from './JsonFileButton';
import { StatusLine } from './StatusLine';

export interface TemplatesCardProps {
  templates: readonly CsvTemplate[];
  setTemplates: (templates: CsvTemplate[]) => void;
  tools: Pick<CsvTemplateTools, 'importCsvTemplates' | 'exportCsvTemplates'>;
  saveExport: (fileName: string, data: string, mimeType: string) => void;
}

/** Saves the templates as a bundle file; shared by the settings card and the mapping dialog. */
export async function exportTemplatesFile(
  tools: Pick<CsvTemplateTools, 'exportCsvTemplates'>,
  templates: readonly CsvTemplate[],
  saveExport: TemplatesCardProps['saveExport'],
): Promise<void> {
  const text = await tools.exportCsvTemplates(templates);
  saveExport(exportFileName('csvTemplates', { masked: false }), text, exportKinds.csvTemplates.mimeType);
}

export function TemplatesCard({ templates, setTemplates, tools, saveExport }: TemplatesCardProps) {
  const [message, setMessage] = useState<StatusMessage | null>(null);

  const importFile = async (text: string) => {
    try {
      const imported = await tools.importCsvTemplates(text);
      if (!imported.length) {
        setMessage(failure(new Error(vaultTexts.noTemplates)));
        return;
      }
      setTemplates(withImportedTemplates(templates, imported));
      setMessage({ ok: true, text: `Imported ${imported.length} custom PM CSV template(s).` });
    } catch (error) {
      setMessage(failure(error));
    }
  };

  return (
    <Card className="space-y-3 p-4">
      <h2 className="text-base font-semibold">Custom PM CSV mapping templates ({templates.length})</h2>
      <p className="text-sm text-muted">
        Saved templates auto-map columns when you drop PM claim exports (SimplePractice, Tebra / Kareo, Office Ally,
        TherapyNotes, or custom exports). Templates contain column headers only — zero PHI.
      </p>
      <div className="flex flex-wrap gap-2">
        <JsonFileButton onText={(text) => void importFile(text)} onError={(error) => setMessage(failure(error))}>
          Import template JSON
        </JsonFileButton>
        <Button
          size="sm"
          variant="secondary"
          disabled={!templates.length}
          onClick={() => void exportTemplatesFile(tools, templates, saveExport).catch((e) => setMessage(failure(e)))}
        >
          Export JSON
        </Button>
      </div>
      {templates.length === 0 ? (
        <p className="text-sm text-muted">
          No saved templates yet. Drop a PM CSV file and click “Save template” in the column mapper, or import a custom
          template JSON file above.
        </p>
      ) : (
        <ul className="divide-y divide-line rounded-lg border border-line">
          {templates.map((template) => (
            <li key={template.id} className="flex flex-wrap items-center gap-2 px-3 py-2 text-sm">
              <span className="font-medium">{template.name}</span>
              <Badge>{template.pmSystem}</Badge>
              <span className="text-muted">{Object.keys(template.headersByField).length} mapped columns</span>
              <Button
                size="sm"
                variant="ghost"
                className="ml-auto"
                onClick={() => {
                  setTemplates(withoutTemplate(templates, template.id));
                  setMessage({ ok: true, text: `Deleted template “${template.name}”.` });
                }}
              >
                Delete
              </Button>
            </li>
          ))}
        </ul>
      )}
      <StatusLine message={message} />
    </Card>
  );
}
