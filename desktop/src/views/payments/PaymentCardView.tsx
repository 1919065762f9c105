// One payment's card: who paid whom, the tie-out of its claims and PLB
// adjustments against BPR02, its bank match, the PLB table with the journal
// entry to copy, and its issues.
import type { DepositMatch, PaymentCard } from '../../engine/facade';
import { Badge, Button, Card, classNames } from '../../app/ui';
import { Money } from '../shared/cells';
import { Cell, PlainTable, Row } from '../shared/plain_table';
import { claimsPaidLabel, matchBadge, paymentHeadLine, tieOutBadge } from './payment_texts';

const plbColumns = [{ header: 'PLB reason' }, { header: 'Reference' }, { header: 'Fiscal period' }, { header: 'Amount', numeric: true }];

/** What the copy button of a card shows. */
export type CopyState = 'idle' | 'copied' | 'failed';

function AmountBox({ label, cents }: { label: string; cents: number }) {
  return (
    <div className="rounded-lg border border-line bg-subtle px-3 py-2">
      <div className="text-xs text-muted">{label}</div>
      <Money cents={cents} className="text-base font-semibold" />
    </div>
  );
}

export function PaymentCardView({
  card,
  match,
  copy,
  onCopy,
}: {
  card: PaymentCard;
  /** The payment's bank match; absent while no deposits are loaded. */
  match?: DepositMatch;
  copy: CopyState;
  onCopy(): void;
}) {
  const tieOut = tieOutBadge(card);
  const bank = match && matchBadge(match);
  return (
    <Card className="flex flex-col gap-3 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h3 className="font-semibold">{card.payer || 'Unknown payer'}</h3>
          <p className="text-xs break-all text-muted">{paymentHeadLine(card)}</p>
          <p className="text-xs break-all text-muted">
            Payee: {card.payeeName} · NPI {card.payeeId}
            {card.payeeTin !== undefined && ` · TIN ${card.payeeTin}`}
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Badge tone={tieOut.tone}>{tieOut.text}</Badge>
          {bank && <Badge tone={bank.tone}>{bank.text}</Badge>}
        </div>
      </div>
      <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
        <AmountBox label={claimsPaidLabel(card.claims)} cents={card.claimPaid} />
        <AmountBox label="− ΣPLB" cents={card.plbTotal} />
        <AmountBox label="= expected" cents={card.expected} />
        <AmountBox label={card.debit ? 'BPR02 (debit)' : 'BPR02'} cents={card.net} />
      </div>
      {card.plbs.length > 0 && (
        <div className="overflow-x-auto">
          <PlainTable columns={plbColumns}>
            {card.plbs.map((plb, i) => (
              <Row key={i}>
                <Cell>
                  <span className="font-mono">{plb.reason}</span>
                  {plb.reasonName !== undefined && ` · ${plb.reasonName}`}
                </Cell>
                <Cell mono>{plb.reference || <Badge tone="warn">missing</Badge>}</Cell>
                <Cell>{plb.fiscalPeriod}</Cell>
                <Cell numeric>
                  <Money cents={plb.amount} />
                </Cell>
              </Row>
            ))}
          </PlainTable>
        </div>
      )}
      {card.journalEntry !== undefined && (
        <div className="flex flex-col gap-2 rounded-lg border border-line bg-subtle p-3">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h4 className="text-sm font-medium">
              PLB Suspense / Balancing Journal Entry (for PM / QuickBooks — avoids A/R double-counting)
            </h4>
            <Button size="sm" variant="secondary" onClick={onCopy}>
              {copy === 'copied' ? 'Copied ✓' : 'Copy journal entry'}
            </Button>
          </div>
          {copy === 'failed' && (
            <p role="alert" className="text-sm text-bad">
              The clipboard refused the journal entry: select the text below and copy it yourself.
            </p>
          )}
          <pre className="overflow-x-auto font-mono text-xs break-words whitespace-pre-wrap [tab-size:4]">{card.journalEntry}</pre>
        </div>
      )}
      {card.issues.length > 0 && (
        <ul className="flex flex-col gap-1 text-sm">
          {card.issues.map((issue, i) => (
            <li key={i} className={classNames(issue.severity === 'error' ? 'text-bad' : 'text-warn')}>
              ⚠ {issue.message}
              {issue.hint && <div className="text-xs text-muted">{issue.hint}</div>}
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}
