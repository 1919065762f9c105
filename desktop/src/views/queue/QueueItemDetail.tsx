// An expanded queue item: why it was flagged and what to do next, each code
// explained, the evidence; and what the reviewer records (confirmed and
// recovered amounts, a note) with the claim link and the item's documents.
import { useEffect, useRef, useState } from 'react';
import type { QueueRow } from '../../engine/facade';
import { Badge, Button, classNames } from '../../app/ui';
import { Money } from '../shared/cells';
import { dollarsText } from '../shared/format';
import { evidenceTierTone } from '../shared/tones';
import { labelOf, type ViewTables } from '../shared/view_tables';
import { NOT_AN_AMOUNT, type AmountField } from './work_item_edits';

export interface ItemActions {
  /** Stores the amount typed (or, for an empty text, removes it); false when the text is not an amount, and nothing was stored. */
  setAmount(row: QueueRow, field: AmountField, text: string): Promise<boolean>;
  setNote(row: QueueRow, note: string): void;
  openClaim(claimId: string): void;
  downloadEob(row: QueueRow): void;
  downloadAppeal(row: QueueRow, format: 'docx' | 'pdf'): void;
}

const fieldClass = 'h-9 w-full rounded-lg border border-line bg-card px-3 text-sm font-mono placeholder:text-muted';

function AmountInput({ row, field, label, placeholder, actions }: { row: QueueRow; field: AmountField; label: string; placeholder: string; actions: ItemActions }) {
  const stored = row.work?.[field];
  const id = `${row.id}-${field}`;
  // Text typed and not yet committed. A long list drops the rows scrolled far
  // off screen without the field losing focus first, so what is left is
  // committed when the field goes.
  const typed = useRef<string | null>(null);
  const latest = useRef({ row, actions });
  latest.current = { row, actions };
  // The text left in the field is not an amount: nothing was stored, until it is one or the field is emptied.
  const [unreadable, setUnreadable] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      if (typed.current !== null) void latest.current.actions.setAmount(latest.current.row, field, typed.current);
    };
  }, [field]);
  const noteId = `${id}-unreadable`;
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-muted">
        {label}
      </label>
      <input
        id={id}
        className={classNames(fieldClass, unreadable && 'border-bad')}
        inputMode="decimal"
        placeholder={placeholder}
        aria-invalid={unreadable || undefined}
        aria-describedby={unreadable ? noteId : undefined}
        defaultValue={stored === undefined ? '' : dollarsText(stored)}
        onChange={(event) => {
          typed.current = event.target.value;
          if (!event.target.value.trim()) setUnreadable(false);
        }}
        onBlur={(event) => {
          typed.current = null;
          void actions.setAmount(row, field, event.target.value).then((taken) => live.current && setUnreadable(!taken));
        }}
      />
      {unreadable && (
        <p id={noteId} role="alert" className="text-xs text-bad">
          {NOT_AN_AMOUNT}
        </p>
      )}
    </div>
  );
}

export function QueueItemDetail({ row, tables, actions }: { row: QueueRow; tables: ViewTables; actions: ItemActions }) {
  const [note, setNote] = useState(row.work?.note ?? '');
  return (
    <div className="grid grid-cols-1 gap-4 p-4 lg:grid-cols-[1fr_22rem]">
      <div className="flex min-w-0 flex-col gap-2 text-sm">
        <p>{row.reason}</p>
        <p>
          <strong>Next step:</strong> {row.advice}
        </p>
        {row.explanations.length > 0 && (
          <ul className="flex flex-col gap-1">
            {row.explanations.map((e) => (
              <li key={e.code} className="flex flex-wrap items-center gap-2">
                <span className="font-mono">{e.code}</span>
                <span>
                  — {e.text}
                  {e.patientResponsibility && ' (patient responsibility)'}
                </span>
                {e.scenario && <Badge tone="brand">{e.scenario}</Badge>}
              </li>
            ))}
          </ul>
        )}
        <div>
          <Badge tone={evidenceTierTone(row.evidenceTier)}>Evidence: {labelOf(tables.evidenceTierLabels, row.evidenceTier)}</Badge>
        </div>
        <p className="text-xs text-muted">
          Expected allowed: <Money cents={row.expected} /> · Allowed on ERA: <Money cents={row.allowed} /> · Rule: {row.ruleLabel} · Score{' '}
          {Math.round(row.score / 100)}
        </p>
      </div>
      <div className="flex flex-col gap-2">
        <div className="grid grid-cols-2 gap-2">
          <AmountInput row={row} field="confirmedCents" label="Confirmed variance ($)" placeholder={dollarsText(row.recoverable)} actions={actions} />
          <AmountInput row={row} field="recoveredCents" label="Actual recovered ($)" placeholder="0.00" actions={actions} />
        </div>
        <textarea
          aria-label="Notes"
          className="min-h-20 rounded-lg border border-line bg-card px-3 py-2 text-sm placeholder:text-muted"
          placeholder="Notes (kept in this tab, or in your encrypted vault)"
          value={note}
          onChange={(event) => {
            setNote(event.target.value);
            actions.setNote(row, event.target.value);
          }}
        />
        <div className="flex flex-wrap gap-2">
          {row.claimId && (
            <>
              <Button size="sm" variant="secondary" onClick={() => actions.openClaim(row.claimId!)}>
                Open claim &amp; raw X12
              </Button>
              <Button
                size="sm"
                variant="secondary"
                title="Single-patient EOB PDF safe for secondary COB (zero other patients' PHI)"
                onClick={() => actions.downloadEob(row)}
              >
                Single-Claim EOB .pdf
              </Button>
            </>
          )}
          <Button size="sm" variant="secondary" onClick={() => actions.downloadAppeal(row, 'docx')}>
            Appeal .docx
          </Button>
          <Button size="sm" variant="secondary" onClick={() => actions.downloadAppeal(row, 'pdf')}>
            Appeal .pdf
          </Button>
        </div>
      </div>
    </div>
  );
}
