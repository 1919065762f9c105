// One claim in full: its people and numbers, amounts and tie-out, every
// adjustment with its CARC title, remark codes with their RARC texts, each
// line's outcome and reason, and its raw X12 segments (masked while masking is on).
import * as Dialog from '@radix-ui/react-dialog';
import type { AdjustmentView, ClaimDetail as ClaimDetailRecord, ClaimDetailLine, RemarkView } from '../../engine/facade';
import type { ReactNode } from 'react';
import { Badge, Button, Card } from '../../app/ui';
import { Money } from '../shared/cells';
import { dollarsText } from '../shared/format';
import { lineClassTone } from '../shared/tones';
import { labelOf, type ViewTables } from '../shared/view_tables';
import { claimLine, recodedNote } from './claim_text';
import { RawSegments } from './RawSegments';

function TieOut({ balanced, diff }: { balanced: boolean; diff: number }) {
  return balanced ? <span className="text-ok">0.00 ✓</span> : <span className="text-bad">{dollarsText(diff)}</span>;
}

function Box({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Card className="flex flex-col gap-1 p-3">
      <span className="text-xs text-muted">{label}</span>
      <span className="text-lg font-semibold">{children}</span>
    </Card>
  );
}

function Adjustment({ adjustment, withGroup }: { adjustment: AdjustmentView; withGroup: boolean }) {
  return (
    <li className="flex items-baseline gap-2 text-sm">
      <span className="font-mono whitespace-nowrap">
        {adjustment.group}-{adjustment.carc}
      </span>
      <span className="min-w-0 grow">
        {adjustment.carcTitle ?? 'Unknown code'}
        {withGroup && (
          <>
            {' · '}
            <span title={adjustment.groupName ?? undefined} className="underline decoration-dotted">
              {adjustment.group}
            </span>
          </>
        )}
      </span>
      <Money cents={adjustment.amount} />
    </li>
  );
}

function Remark({ remark }: { remark: RemarkView }) {
  return (
    <li className="text-sm">
      <span className="font-mono">{remark.code}</span> — {remark.text ?? 'Remark code'}
    </li>
  );
}

function LineCard({ line, tables }: { line: ClaimDetailLine; tables: ViewTables }) {
  const code = line.modifiers.length ? `${line.procedure}-${line.modifiers.join('-')}` : line.procedure;
  const recoded = recodedNote(line);
  return (
    <Card className="flex flex-col gap-2 p-3">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-mono font-semibold">{code}</span>
        {line.description && <span className="text-sm">{line.description}</span>}
        {recoded && <Badge tone="warn">{recoded}</Badge>}
        <span className="text-xs text-muted">
          DOS {line.serviceDate} · units {line.units}
          {line.renderingNpi && ` · Rendering NPI ${line.renderingNpi}`}
        </span>
        {line.analysis && (
          <Badge tone={lineClassTone(line.analysis.cls)}>{labelOf(tables.lineClassLabels, line.analysis.cls)}</Badge>
        )}
      </div>
      <dl className="grid grid-cols-4 gap-2 text-sm">
        {(
          [
            ['Billed', <Money cents={line.billed} />],
            ['Allowed (B6)', <Money cents={line.allowed} />],
            ['Paid', <Money cents={line.paid} />],
            ['Tie-out', line.balanced ? <span className="text-ok">✓</span> : <span className="text-bad">{dollarsText(line.balanceDiff)}</span>],
          ] as const
        ).map(([term, value]) => (
          <div key={term}>
            <dt className="text-xs text-muted">{term}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {line.adjustments.length > 0 && (
        <ul className="flex flex-col gap-1">
          {line.adjustments.map((a, i) => (
            <Adjustment key={i} adjustment={a} withGroup />
          ))}
        </ul>
      )}
      {line.remarks.length > 0 && (
        <ul className="flex flex-col gap-1">
          {line.remarks.map((r, i) => (
            <Remark key={i} remark={r} />
          ))}
        </ul>
      )}
      {line.analysis?.reason && <p className="rounded-lg bg-subtle px-3 py-2 text-sm">{line.analysis.reason}</p>}
    </Card>
  );
}

export function ClaimDetail({ detail, tables, downloadEob }: { detail: ClaimDetailRecord; tables: ViewTables; downloadEob(): void }) {
  return (
    <div className="flex flex-col gap-4 p-5">
      <div className="flex flex-wrap items-start justify-between gap-3 pr-10">
        <div className="min-w-0">
          <Dialog.Title className="font-mono text-xl font-semibold">Claim {detail.pcn}</Dialog.Title>
          <Dialog.Description className="text-sm text-muted">{claimLine(detail)}</Dialog.Description>
        </div>
        <Button
          size="sm"
          variant="secondary"
          title="Single-patient EOB PDF safe to send to a secondary payer (zero other patients' PHI)"
          onClick={downloadEob}
        >
          Download EOB PDF (Secondary-Ready)
        </Button>
      </div>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <Box label="Billed (CLP03)">
          <Money cents={detail.billed} />
        </Box>
        <Box label="Paid (CLP04)">
          <Money cents={detail.paid} />
        </Box>
        <Box label="Patient resp. (CLP05)">
          <Money cents={detail.patientResp} />
        </Box>
        <Box label="CLP03 − ΣCAS − CLP04">
          <TieOut balanced={detail.balanced} diff={detail.balanceDiff} />
        </Box>
      </div>
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
        <div className="flex min-w-0 flex-col gap-3">
          {detail.adjustments.length > 0 && (
            <section className="flex flex-col gap-1">
              <h3 className="text-sm font-semibold">Claim-level adjustments</h3>
              <ul className="flex flex-col gap-1">
                {detail.adjustments.map((a, i) => (
                  <Adjustment key={i} adjustment={a} withGroup={false} />
                ))}
              </ul>
            </section>
          )}
          {detail.lines.map((line) => (
            <LineCard key={line.id} line={line} tables={tables} />
          ))}
          {detail.remarks.length > 0 && (
            <section className="flex flex-col gap-1">
              <h3 className="text-sm font-semibold">Claim remarks (MOA/MIA)</h3>
              <ul className="flex flex-col gap-1">
                {detail.remarks.map((r, i) => (
                  <Remark key={i} remark={r} />
                ))}
              </ul>
            </section>
          )}
        </div>
        <RawSegments detail={detail} />
      </div>
    </div>
  );
}
