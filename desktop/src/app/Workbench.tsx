// The workbench below the toolbar: the isolation strip, the not-analysed
// warning, the error box, and the tab bar with the chosen view (or the card
// that says no loaded file matches the workspace).
import { Component, type ErrorInfo, type ReactNode } from 'react';
import * as Tabs from '@radix-ui/react-tabs';
import { views } from '../views/registry';
import type { FileError } from './state';
import { tabLabel, viewTabs, type ViewTab } from './tabs';
import type { ViewProps } from './view_props';
import { Button, Card, classNames } from './ui';

export function IsolationStrip(props: {
  name: string;
  tinToken: string;
  excludedPayments: number;
  excludedSubmissions: number;
  unknownPayments: number;
  unknownSubmissions: number;
  includeUnknown: boolean;
  setIncludeUnknown(on: boolean): void;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-lg border border-line bg-brand-soft px-3 py-2 text-sm">
      <strong>
        Isolated to {props.name} (TIN {props.tinToken}):
      </strong>
      <span>All tables, 837 matching, bank tie-out, Excel, CSV, PDF &amp; QuickBooks exports include only this client.</span>
      {props.excludedPayments > 0 && <span> {props.excludedPayments} other-TIN payment(s) hidden.</span>}
      {props.excludedSubmissions > 0 && <span> {props.excludedSubmissions} other-TIN submission(s) hidden.</span>}
      {(props.unknownPayments > 0 || props.unknownSubmissions > 0) && (
        <label className="ml-auto inline-flex items-center gap-2">
          <input
            type="checkbox"
            role="switch"
            checked={props.includeUnknown}
            onChange={(event) => props.setIncludeUnknown(event.target.checked)}
          />
          Include unassigned (unknown TIN): {props.unknownPayments} ERA / {props.unknownSubmissions} submitted
        </label>
      )}
    </div>
  );
}

export function ErrorBox({ errors, analysisError }: { errors: readonly FileError[]; analysisError: string | null }) {
  if (!errors.length && !analysisError) return null;
  return (
    <div role="alert" className="rounded-lg border border-bad bg-bad-soft px-3 py-2 text-sm text-bad">
      {analysisError && <p>The analysis could not be completed: {analysisError}</p>}
      {errors.map((e, i) => (
        <p key={i}>
          {e.name}: {e.message}
        </p>
      ))}
    </div>
  );
}

export function NoMatchCard(props: { name: string; tinToken: string; firstName: string; switchToFirst(): void; addFiles(): void }) {
  return (
    <Card className="flex flex-col gap-3 p-6">
      <h2 className="text-lg font-semibold">
        No loaded files match {props.name} (TIN {props.tinToken})
      </h2>
      <p className="text-sm text-muted">
        Switch back to another workspace above, drop 835/837 files for this TIN, or enable “Include unassigned (unknown TIN)” if
        you uploaded a PM CSV without a TIN column.
      </p>
      <div className="flex gap-2">
        <Button variant="secondary" onClick={props.switchToFirst}>
          Switch to {props.firstName}
        </Button>
        <Button onClick={props.addFiles}>+ Add files</Button>
      </div>
    </Card>
  );
}

/**
 * A view that throws shows the error in place of itself; the files and the
 * other tabs stay. A change of `resetOn` (the claim a panel shows, say) tries
 * the view again.
 */
export class ViewBoundary extends Component<{ children: ReactNode; resetOn?: unknown }, { error: string | null }> {
  override state = { error: null as string | null };
  static getDerivedStateFromError(error: unknown) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
  override componentDidUpdate(previous: { resetOn?: unknown }) {
    if (this.state.error !== null && previous.resetOn !== this.props.resetOn) this.setState({ error: null });
  }
  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('view failed', error, info.componentStack);
  }
  override render() {
    if (this.state.error !== null)
      return (
        <div role="alert" className="rounded-lg border border-bad bg-bad-soft px-3 py-2 text-sm text-bad">
          This view failed: {this.state.error}
        </div>
      );
    return this.props.children;
  }
}

export function ViewTabs({ tab, setTab, openItems, viewProps }: { tab: ViewTab; setTab(tab: ViewTab): void; openItems: number; viewProps: ViewProps }) {
  return (
    <Tabs.Root value={tab} onValueChange={(value) => setTab(value as ViewTab)} className="flex flex-col gap-3">
      {/* One line from the window's smallest width (960 pixels): the small text below a large window. */}
      <Tabs.List aria-label="Workbench views" className="flex flex-wrap border-b border-line xl:gap-1">
        {viewTabs.map((t) => (
          <Tabs.Trigger
            key={t.value}
            value={t.value}
            className={classNames(
              '-mb-px border-b-2 px-2 py-2 text-xs font-medium whitespace-nowrap text-muted hover:text-fg lg:text-sm xl:px-3',
              'data-[state=active]:border-brand data-[state=active]:text-fg',
              'focus-visible:outline-2 focus-visible:outline-brand',
              'border-transparent',
            )}
          >
            {tabLabel(t.value, openItems)}
          </Tabs.Trigger>
        ))}
      </Tabs.List>
      {viewTabs.map((t) => {
        const View = views[t.value];
        return (
          <Tabs.Content key={t.value} value={t.value} className="focus-visible:outline-none">
            <ViewBoundary key={t.value}>
              {View ? <View {...viewProps} /> : <p className="text-sm text-muted">{t.label} is not available yet.</p>}
            </ViewBoundary>
          </Tabs.Content>
        );
      })}
    </Tabs.Root>
  );
}
