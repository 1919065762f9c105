// The application's dialogs and the vault's presence check, registered by the
// code that builds them. Absent parts leave their place empty (a pending CSV
// file then offers only to be skipped).
import type { ComponentType } from 'react';
import type { CsvMappingDialogProps, RestoreDialogProps } from './view_props';

export const appParts: {
  CsvMappingDialog?: ComponentType<CsvMappingDialogProps>;
  RestoreDialog?: ComponentType<RestoreDialogProps>;
  /** Whether an encrypted vault is stored in this browser profile (asked once at start). */
  vaultExists?: () => Promise<boolean>;
} = {};
