// Where each view is registered for its tab, and the panels over the views.
// A tab whose view is not registered shows a one-line placeholder; a panel not
// registered is absent.
import type { ComponentType } from 'react';
import { SettingsTab } from '../app/settings/SettingsTab';
import type { ClaimDrawerProps, ExportLayoutEditorProps, ViewProps } from '../app/view_props';
import type { ViewTab } from '../app/tabs';
import { ClaimDrawer } from './claims/ClaimDrawer';
import { ClaimsView } from './claims/ClaimsView';
import { CodeLibraryView } from './codes/CodeLibraryView';
import { DashboardView } from './dashboard/DashboardView';
import { FeeSchedulesView } from './fee_schedules/FeeSchedulesView';
import { ExportLayoutEditor } from './layouts/ExportLayoutEditor';
import { PaymentsBankView } from './payments/PaymentsBankView';
import { RecoveryQueueView } from './queue/RecoveryQueueView';
import { TrendsView } from './trends/TrendsView';

export const views: Partial<Record<ViewTab, ComponentType<ViewProps>>> = {
  dashboard: DashboardView,
  queue: RecoveryQueueView,
  claims: ClaimsView,
  payments: PaymentsBankView,
  baselines: FeeSchedulesView,
  trends: TrendsView,
  codes: CodeLibraryView,
  settings: SettingsTab,
};

export const panels: {
  ClaimDrawer?: ComponentType<ClaimDrawerProps>;
  ExportLayoutEditor?: ComponentType<ExportLayoutEditorProps>;
} = { ClaimDrawer, ExportLayoutEditor };
