// Where each view is registered for its tab, and the panels over the views.
// A tab whose view is not registered shows a one-line placeholder; a panel not
// registered is absent.
import type { ComponentType } from 'react';
import { SettingsTab } from '../app/settings/SettingsTab';
import type { ClaimDrawerProps, ExportLayoutEditorProps, ViewProps } from '../app/view_props';
import type { ViewTab } from '../app/tabs';
import { ClaimDrawer } from './claims/ClaimDrawer';
import { ClaimsView } from './claims/ClaimsView';
import { DashboardView } from './dashboard/DashboardView';
import { RecoveryQueueView } from './queue/RecoveryQueueView';

export const views: Partial<Record<ViewTab, ComponentType<ViewProps>>> = {
  dashboard: DashboardView,
  queue: RecoveryQueueView,
  claims: ClaimsView,
  settings: SettingsTab,
};

export const panels: {
  ClaimDrawer?: ComponentType<ClaimDrawerProps>;
  ExportLayoutEditor?: ComponentType<ExportLayoutEditorProps>;
} = { ClaimDrawer };
