// The trends view's rows: the saved monthly snapshots with the live months of
// the loaded files over them, the snapshot the view saves, and the widths of
// the bars. The live months come from the engine (`trendMonths`).
import type { AnalysisSummary, RecoveryTotals, TrendMonth } from '../../engine/facade';
import type { MonthlySnapshot } from '../../app/workspaces';

/** A snapshot as a row: nothing was confirmed in a saved month as far as the row knows. */
export function snapshotRow(s: MonthlySnapshot): TrendMonth {
  return {
    month: s.month,
    deposits: s.depositsCents,
    plb: s.plbCents,
    claims: s.claims,
    denialRate: s.totalLines ? (s.deniedLines / s.totalLines) * 100 : 0,
    avgDaysToPay: s.avgDaysToPay,
    recoverable: s.recoverableCents,
    confirmed: 0,
    recovered: s.recoveredCents,
  };
}

/** The snapshots' rows with every live month replacing its month's row or added, by month ascending. */
export function mergeTrendRows(snapshots: readonly MonthlySnapshot[], live: readonly TrendMonth[]): TrendMonth[] {
  const rows = new Map<string, TrendMonth>();
  for (const s of snapshots) rows.set(s.month, snapshotRow(s));
  for (const m of live) rows.set(m.month, m);
  return [...rows.values()].sort((a, b) => (a.month < b.month ? -1 : a.month > b.month ? 1 : 0));
}

/**
 * The snapshot saved under the latest live month: the whole analysis's totals
 * (not that month's alone) with the latest month's days to pay. None without a
 * live month.
 */
export function snapshotToSave(
  live: readonly TrendMonth[],
  summary: Pick<AnalysisSummary, 'claims' | 'byClass' | 'serviceLines' | 'deposits' | 'plb'>,
  totals: Pick<RecoveryTotals, 'suspectedCents' | 'recoveredCents'>,
  savedAt: string,
): MonthlySnapshot | null {
  const latest = live.reduce<TrendMonth | null>((last, m) => (last === null || m.month > last.month ? m : last), null);
  if (!latest) return null;
  return {
    month: latest.month,
    savedAt,
    claims: summary.claims,
    deniedLines: summary.byClass.denial + summary.byClass.partial_denial,
    totalLines: summary.serviceLines,
    depositsCents: summary.deposits,
    plbCents: summary.plb,
    recoverableCents: totals.suspectedCents,
    recoveredCents: totals.recoveredCents,
    avgDaysToPay: latest.avgDaysToPay,
  };
}

/** A row's bar widths in percent of the largest deposits or recoverable value of all rows (at least 1). */
export function barWidths(rows: readonly TrendMonth[]): (row: TrendMonth) => { deposits: number; recoverable: number } {
  const scale = Math.max(1, ...rows.map((r) => Math.max(r.deposits, r.recoverable)));
  return (row) => ({
    deposits: Math.max(2, Math.round((row.deposits / scale) * 100)),
    recoverable: Math.max(1, Math.round((row.recoverable / scale) * 100)),
  });
}
