// The view of the "Settings & vault" tab: detection settings and payer rules,
// appearance, the encrypted vault and bundles, the saved mapping templates.
import type { ReactNode } from 'react';
import type { CsvTemplate } from '../../engine/facade';
import { DetectionSettingsCard, type EditableSettings } from './DetectionSettingsCard';
import { TemplatesCard, type TemplatesCardProps } from './TemplatesCard';
import { VaultCard, type VaultCardProps } from './VaultCard';

export interface SettingsViewProps<S extends EditableSettings> {
  settings: S;
  setWorkspaceSettings: (settings: S) => void;
  persistedState: VaultCardProps['persistedState'];
  restoreState: (saved: unknown) => void;
  vault: VaultCardProps['vault'];
  vaultSaveFailure: VaultCardProps['saveFailure'];
  setVaultSaveFailure: VaultCardProps['setSaveFailure'];
  templates: readonly CsvTemplate[];
  setTemplates: (templates: CsvTemplate[]) => void;
  tools: TemplatesCardProps['tools'];
  saveExport: VaultCardProps['saveExport'];
  appearance?: ReactNode;
}

export function SettingsView<S extends EditableSettings>(props: SettingsViewProps<S>) {
  return (
    <div className="grid gap-4 lg:grid-cols-2">
      <DetectionSettingsCard settings={props.settings} setSettings={props.setWorkspaceSettings} appearance={props.appearance} />
      <VaultCard
        persistedState={props.persistedState}
        restoreState={props.restoreState}
        vault={props.vault}
        saveExport={props.saveExport}
        saveFailure={props.vaultSaveFailure}
        setSaveFailure={props.setVaultSaveFailure}
      />
      <TemplatesCard
        templates={props.templates}
        setTemplates={props.setTemplates}
        tools={props.tools}
        saveExport={props.saveExport}
      />
    </div>
  );
}
