// The views of the workbench, in the tab bar's order, with their labels.
export const viewTabs = [
  { value: 'dashboard', label: 'Dashboard' },
  { value: 'queue', label: 'Recovery queue' },
  { value: 'claims', label: 'Claims' },
  { value: 'payments', label: 'Payments & bank' },
  { value: 'baselines', label: 'Fee schedules & baselines' },
  { value: 'trends', label: 'Trends' },
  { value: 'codes', label: 'Code library' },
  { value: 'settings', label: 'Settings & vault' },
] as const;

export type ViewTab = (typeof viewTabs)[number]['value'];

/** A tab's label; the queue's carries the count of open items. */
export function tabLabel(tab: ViewTab, openItems: number): string {
  const label = viewTabs.find((t) => t.value === tab)!.label;
  return tab === 'queue' ? `${label} (${openItems})` : label;
}
