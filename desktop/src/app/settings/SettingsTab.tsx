// The "Settings & vault" tab as the workbench shows it: the settings view over
// the active workspace, the saved state and the mapping templates. It needs no
// analysis, so the workbench also shows it when the analysis failed.
import type { ViewProps } from '../view_props';
import { saveExport } from '../save_export';
import { AppearanceSelector } from '../theme';
import { SettingsView } from './SettingsView';

export type SettingsTabProps = Pick<
  ViewProps,
  | 'workspace'
  | 'setWorkspaceSettings'
  | 'persistedState'
  | 'restoreState'
  | 'vault'
  | 'vaultSaveFailure'
  | 'setVaultSaveFailure'
  | 'csvTemplates'
  | 'setCsvTemplates'
  | 'engine'
>;

export function SettingsTab(props: SettingsTabProps) {
  return (
    <SettingsView
      settings={props.workspace.settings}
      setWorkspaceSettings={props.setWorkspaceSettings}
      persistedState={props.persistedState}
      restoreState={props.restoreState}
      vault={props.vault}
      vaultSaveFailure={props.vaultSaveFailure}
      setVaultSaveFailure={props.setVaultSaveFailure}
      templates={props.csvTemplates}
      setTemplates={props.setCsvTemplates}
      tools={props.engine}
      saveExport={saveExport}
      appearance={<AppearanceSelector />}
    />
  );
}
