// The "Settings & vault" tab as the workbench shows it: the settings view over
// the active workspace, the saved state and the mapping templates.
import type { ViewProps } from '../view_props';
import { saveExport } from '../save_export';
import { AppearanceSelector } from '../theme';
import { SettingsView } from './SettingsView';

export function SettingsTab(props: ViewProps) {
  return (
    <SettingsView
      settings={props.workspace.settings}
      setWorkspaceSettings={props.setWorkspaceSettings}
      persistedState={props.persistedState}
      restoreState={props.restoreState}
      templates={props.csvTemplates}
      setTemplates={props.setCsvTemplates}
      tools={props.engine}
      saveExport={saveExport}
      appearance={<AppearanceSelector />}
    />
  );
}
