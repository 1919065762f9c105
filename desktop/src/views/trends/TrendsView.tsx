// The tab "Trends": deposits, PLB takebacks, claims, denial rate, days to pay
// and recovery money by payment month, from the loaded files (live months,
// summed in the engine) over the workspace's saved monthly snapshots; and the
// button that saves the current analysis as this month's snapshot.
import { useMemo, useState } from 'react';
import type { TrendMonth } from '../../engine/facade';
import { Button, Card } from '../../app/ui';
import type { ViewProps } from '../../app/view_props';
import { Money } from '../shared/cells';
import { Cell, PlainTable, Row } from '../shared/plain_table';
import { useAnswer } from '../shared/use_answer';
import { barWidths, mergeTrendRows, snapshotToSave } from './trend_rows';

const percent = (rate: number) => `${rate.toFixed(1)}%`;

const trendColumns = [
  { header: 'Month' },
  ...['Claims', 'Denial rate', 'Avg days to pay', 'PLB takebacks', 'Net deposits', 'Suspected (est.)', 'Confirmed', 'Recovered'].map(
    (header) => ({ header, numeric: true }),
  ),
];

function TrendBars({ rows }: { rows: TrendMonth[] }) {
  const width = barWidths(rows);
  return (
    <Card className="flex flex-col gap-3 p-4">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h3 className="font-semibold">Deposits vs. Active Recoverable by Month</h3>
        <div className="flex gap-3 text-xs text-muted">
          <span className="inline-flex items-center gap-1">
            <span aria-hidden className="inline-block h-2.5 w-2.5 rounded-sm bg-brand" />
            Deposits
          </span>
          <span className="inline-flex items-center gap-1">
            <span aria-hidden className="inline-block h-2.5 w-2.5 rounded-sm bg-warn" />
            Recoverable
          </span>
        </div>
      </div>
      <ul className="flex flex-col gap-2">
        {rows.map((row) => {
          const w = width(row);
          return (
            <li key={row.month} className="grid grid-cols-[5rem_1fr_auto] items-center gap-3 text-sm" data-month={row.month}>
              <span className="font-mono">{row.month}</span>
              <div className="flex flex-col gap-1" aria-hidden>
                <div className="h-3 rounded-sm bg-brand" style={{ width: `${w.deposits}%` }} data-bar="deposits" />
                <div className="h-2 rounded-sm bg-warn" style={{ width: `${w.recoverable}%` }} data-bar="recoverable" />
              </div>
              <span className="text-right whitespace-nowrap">
                <Money cents={row.deposits} /> <span className="text-muted">/ {percent(row.denialRate)} denied</span>
              </span>
            </li>
          );
        })}
      </ul>
    </Card>
  );
}

function TrendTable({ rows }: { rows: TrendMonth[] }) {
  return (
    <Card className="overflow-x-auto p-4">
      <PlainTable columns={trendColumns}>
        {rows.map((row) => (
          <Row key={row.month}>
            <Cell mono>{row.month}</Cell>
            <Cell numeric>{row.claims}</Cell>
            <Cell numeric>{percent(row.denialRate)}</Cell>
            <Cell numeric>{row.avgDaysToPay === null ? '—' : `${row.avgDaysToPay}d`}</Cell>
            <Cell numeric>
              <Money cents={row.plb} />
            </Cell>
            <Cell numeric>
              <Money cents={row.deposits} />
            </Cell>
            <Cell numeric className="text-brand">
              <Money cents={row.recoverable} />
            </Cell>
            <Cell numeric className="text-warn">
              <Money cents={row.confirmed} />
            </Cell>
            <Cell numeric className="text-ok">
              <Money cents={row.recovered} />
            </Cell>
          </Row>
        ))}
      </PlainTable>
    </Card>
  );
}

export function TrendsView(props: ViewProps) {
  const { engine, analysis, workspace, work } = props;
  // Asked again whenever the engine holds other work items (`work.version`).
  const answer = useAnswer(() => engine.trendMonths(analysis.handle), [engine, analysis.handle, work.version]);
  const live = useMemo(() => answer.value ?? [], [answer.value]);
  const rows = useMemo(() => mergeTrendRows(workspace.snapshots, live), [workspace.snapshots, live]);
  const [saveError, setSaveError] = useState<string | null>(null);

  const save = () => {
    // The engine's totals over every item, counted with the work items it holds.
    const totals = work.summary?.totals;
    if (!totals) {
      setSaveError('the work items are still being counted; try again in a moment');
      return;
    }
    setSaveError(null);
    const snapshot = snapshotToSave(live, analysis.summary, totals, new Date().toISOString());
    if (snapshot) props.saveSnapshot(snapshot);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-lg font-semibold">Longitudinal remittance trends</h2>
          <p className="text-sm text-muted">
            Tracks denial rate, average days-to-pay (DOS → BPR16), PLB takebacks, and recovered revenue by payment month — 100%
            locally.
          </p>
        </div>
        <Button size="sm" disabled={live.length === 0} onClick={save}>
          Save monthly snapshot to workspace
        </Button>
      </div>
      {answer.error && (
        <p role="alert" className="text-sm text-bad">
          The trends could not be computed: {answer.error}
        </p>
      )}
      {saveError && (
        <p role="alert" className="text-sm text-bad">
          The snapshot was not saved: {saveError}
        </p>
      )}
      <TrendBars rows={rows} />
      <TrendTable rows={rows} />
    </div>
  );
}
