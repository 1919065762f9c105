// The first view after files load: does every payment tie out, how much is
// suspected, confirmed and recovered, what is due soon, which denials repeat,
// how the lines came out, how each payer paid, and the client workspaces.
import type { ViewProps } from '../../app/view_props';
import { Badge, Button, Card, classNames } from '../../app/ui';
import { Money, StatCard, StatFrame } from '../shared/cells';
import { toneText } from '../shared/tones';
import { labelOf, useViewTables, type ViewTables } from '../shared/view_tables';
import {
  confirmedHint,
  deadlineAlert,
  matchWarnings,
  patternLine,
  recoveredHint,
  sharePercent,
  suspectedHint,
  tieOutLine,
  tieOutValue,
} from './dashboard_text';
import { PayerTable } from './PayerTable';
import { Portfolio } from './Portfolio';

const MAX_PATTERNS = 8;

export function DashboardView(props: ViewProps) {
  const tables = useViewTables(props.engine);
  const { analysis } = props;
  const { summary } = analysis;
  const work = props.work.summary;
  const tie = tieOutValue(summary.unbalancedPayments);
  const alert = work && deadlineAlert(work.dueSoon);
  const openQueue = () => props.setTab('queue');

  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-4">
        <StatFrame
          label="Deposit tie-out (BPR02 = ΣCLP04 − ΣPLB)"
          value={<span className={toneText[tie.tone]}>{tie.text}</span>}
          hint={tieOutLine(summary.payments, analysis.paymentIssues, analysis.matchSummary.duplicateRemitPayments)}
        />
        <StatCard
          label="Suspected / flagged (est.)"
          cents={work ? work.totals.suspectedCents : null}
          tone="brand"
          hint={suspectedHint(analysis.itemCount, summary.expiredAmount)}
        />
        <StatCard
          label="Reviewer-confirmed variance"
          cents={work ? work.totals.confirmedCents : null}
          tone={work && work.totals.confirmedCents > 0 ? 'warn' : undefined}
          hint={confirmedHint(work?.totals.confirmedCount ?? 0)}
        />
        <StatCard
          label="Actually recovered"
          cents={work ? work.totals.recoveredCents : null}
          tone={work && work.totals.recoveredCents > 0 ? 'ok' : undefined}
          hint={recoveredHint(work?.totals.recoveredCount ?? 0)}
        />
      </div>

      {alert && (
        <div
          role="alert"
          className={classNames(
            'flex flex-wrap items-center gap-3 rounded-lg border px-4 py-3 text-sm font-medium',
            alert.tone === 'bad' ? 'border-bad bg-bad-soft text-bad' : 'border-warn bg-warn-soft text-warn',
          )}
        >
          <span className="grow">{alert.text}</span>
          <Button size="sm" variant="secondary" onClick={openQueue}>
            Review urgent queue →
          </Button>
          <Button size="sm" variant="secondary" onClick={props.onExportIcs}>
            Export Deadlines .ics
          </Button>
        </div>
      )}

      {matchWarnings(analysis.matchSummary).length > 0 && (
        <div className="flex flex-wrap gap-2">
          {matchWarnings(analysis.matchSummary).map((w) => (
            <Badge key={w.text} tone={w.tone}>
              {w.text}
            </Badge>
          ))}
        </div>
      )}

      <div className="grid grid-cols-2 gap-3 md:grid-cols-3 2xl:grid-cols-6">
        <StatCard label="Total billed (ΣCLP03)" cents={summary.billed} />
        <StatCard label="Paid on claims (ΣCLP04)" cents={summary.paid} />
        <StatCard label="PLB offsets (ΣPLB)" cents={summary.plb} tone={summary.plb > 0 ? 'bad' : undefined} />
        <StatCard label="Deposits (ΣBPR02)" cents={summary.deposits} tone="ok" />
        <StatCard label="Patient responsibility" cents={summary.patientResp} />
        <StatCard label="Contractual CO-45" cents={summary.co45} />
      </div>

      <Patterns patterns={analysis.systemicPatterns} openQueue={openQueue} filterQueue={props.openQueue} />

      {tables && <TypeAndOutcome analysis={analysis} tables={tables} openQueue={openQueue} />}

      <PayerTable payers={analysis.payers} unmatchedRemitClaims={analysis.unmatchedRemitClaims} />

      <Portfolio
        workspaces={props.workspaces}
        activeWorkspaceId={props.activeWorkspaceId}
        selectWorkspace={props.selectWorkspace}
        addWorkspace={props.addWorkspace}
        removeWorkspace={props.removeWorkspace}
      />
    </div>
  );
}

function Patterns({
  patterns,
  openQueue,
  filterQueue,
}: {
  patterns: ViewProps['analysis']['systemicPatterns'];
  openQueue(): void;
  filterQueue(query: string): void;
}) {
  if (patterns.length === 0) return null;
  return (
    <Card className="flex flex-col gap-3 p-4">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="font-semibold">Systemic denial &amp; downcoding patterns ({patterns.length})</h2>
          <p className="text-sm text-muted">
            Grouped deterministically by Payer × CARC × Rendering NPI / CPT so you fix root causes once instead of working claims one by one.
          </p>
        </div>
        <Button size="sm" variant="secondary" onClick={openQueue}>
          Open queue →
        </Button>
      </div>
      <ul className="grid grid-cols-1 gap-2 lg:grid-cols-2">
        {patterns.slice(0, MAX_PATTERNS).map((p) => (
          <li key={p.id} className="flex flex-col gap-1 rounded-lg border border-line p-3">
            <div className="flex flex-wrap items-center gap-2">
              <Badge tone="warn">{p.code}</Badge>
              {p.rarc && <Badge>{p.rarc}</Badge>}
              <span className="min-w-0 grow truncate text-sm font-medium">{p.payer}</span>
              <span className="text-sm whitespace-nowrap">
                {p.count} lines · <Money cents={p.totalImpact} />
              </span>
            </div>
            <p className="text-sm">{patternLine(p)}</p>
            <p className="text-xs text-muted">{p.hint}</p>
            <div>
              <Button size="sm" variant="ghost" onClick={() => filterQueue(p.filterQuery)}>
                Filter queue →
              </Button>
            </div>
          </li>
        ))}
      </ul>
    </Card>
  );
}

const barTone = (cls: string) =>
  cls === 'paid' ? 'bg-ok' : cls === 'reversal' || cls === 'cob' || cls === 'predetermination' ? 'bg-muted' : 'bg-brand';

function TypeAndOutcome({ analysis, tables, openQueue }: { analysis: ViewProps['analysis']; tables: ViewTables; openQueue(): void }) {
  const lines = analysis.summary.serviceLines;
  return (
    <div className="grid grid-cols-1 gap-3 lg:grid-cols-2">
      <Card className="flex flex-col gap-2 p-4">
        <div className="flex items-center justify-between gap-2">
          <h2 className="font-semibold">Recovery queue by type</h2>
          <Button size="sm" variant="ghost" onClick={openQueue}>
            Open queue →
          </Button>
        </div>
        <table className="w-full text-sm">
          <thead className="sr-only">
            <tr>
              <th scope="col">Type</th>
              <th scope="col">Items</th>
              <th scope="col">Recoverable</th>
            </tr>
          </thead>
          <tbody>
            {analysis.itemsByType.map((t) => (
              <tr key={t.type} className="border-t border-line">
                <td className="py-1.5">{labelOf(tables.itemTypeLabels, t.type)}</td>
                <td className="py-1.5 text-right tabular-nums">{t.count}</td>
                <td className="py-1.5 text-right">
                  <Money cents={t.recoverable} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </Card>
      <Card className="flex flex-col gap-2 p-4">
        <h2 className="font-semibold">Service lines by outcome</h2>
        <ul className="flex flex-col gap-1.5 text-sm">
          {tables.lineClassLabels.map(({ value, label }) => {
            const count = analysis.summary.byClass[value] ?? 0;
            return (
              <li key={value} className="grid grid-cols-[11rem_1fr_4rem] items-center gap-3">
                <span>{label}</span>
                <span className="h-2 overflow-hidden rounded-full bg-subtle" aria-hidden="true">
                  <span className={classNames('block h-full rounded-full', barTone(value))} style={{ width: `${sharePercent(count, lines)}%` }} />
                </span>
                <span className="text-right tabular-nums">{count}</span>
              </li>
            );
          })}
        </ul>
      </Card>
    </div>
  );
}
