// The tab "Payments & bank": every payment of the analysed files with its
// tie-out and journal entry, bank statements imported into the workspace's
// deposits and matched to the payments, the deposits no remittance explains,
// the prompt-pay candidates, the files' own notes, and the QuickBooks exports.
// The engine answers what each part shows, identifiers through its redactor.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useWindowVirtualizer } from '@tanstack/react-virtual';
import type { BankTieOut, PaymentCard } from '../../engine/facade';
import { saveExportOf } from '../../app/save_export';
import { Badge, Button, Card, classNames } from '../../app/ui';
import type { ViewProps } from '../../app/view_props';
import { Money } from '../shared/cells';
import { Cell, PlainTable, Row } from '../shared/plain_table';
import { useRowWindows } from '../shared/row_windows';
import { toneText } from '../shared/tones';
import { useAnswer } from '../shared/use_answer';
import { importedDeposits, importLines, readBankFiles, type MessageLine } from './bank_import';
import { copyToClipboard } from './clipboard';
import { PaymentCardView, type CopyState } from './PaymentCardView';
import { matchCountBadges } from './payment_texts';

/** Cards asked of the engine at a time. */
const CARD_PAGE = 40;
/** How long "Copied ✓" stays. */
const COPIED_MS = 2000;
/** Prompt-pay candidates listed. */
const PROMPT_PAY_ROWS = 20;

const BANK_FILES = '.csv,.bai,.bai2,.txt';

const unmatchedColumns = [{ header: 'Date' }, { header: 'Trace / Ref' }, { header: 'Description' }, { header: 'Amount', numeric: true }];
const promptPayColumns = [
  { header: 'Payer' },
  { header: 'PCN' },
  { header: 'Received (DTM*050)' },
  { header: 'Paid (BPR16)' },
  { header: 'Days elapsed' },
  { header: 'Paid', numeric: true },
];

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function PaymentsBankView(props: ViewProps) {
  const { engine, remits, red, deposits, analysis } = props;
  const handles = useMemo(() => remits.map((f) => f.handle), [remits]);
  const listKey = JSON.stringify([handles, red.enabled, red.epoch]);
  const [lines, setLines] = useState<MessageLine[]>([]);
  const [copy, setCopy] = useState<{ id: string; state: CopyState } | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // ---- the engine's answers ----
  const pages = useRowWindows<PaymentCard, null>(
    listKey,
    (offset, count) => engine.paymentCards({ remits: handles, offset, count }).then((r) => ({ total: r.total, rows: r.cards, extra: null })),
    CARD_PAGE,
  );
  const tie = useAnswer<BankTieOut | null>(
    () => (deposits.length ? engine.bankTieOut(handles, deposits) : Promise.resolve(null)),
    [engine, handles, deposits, listKey],
  );
  const tieOut = deposits.length ? tie.value : null;
  const promptPay = useAnswer(() => engine.promptPayWindow(analysis.handle, 0, PROMPT_PAY_ROWS), [engine, analysis.handle, listKey]).value;
  const notes = useAnswer(() => engine.fileNotes(handles), [engine, handles]).value ?? [];

  // ---- bank statements ----
  const importFiles = async (files: File[]) => {
    // The deposits belong to the workspace active now, also when another is chosen before the files are read.
    const workspaceId = props.activeWorkspaceId;
    const imported = await readBankFiles(files, (bytes, name) => engine.readBankFile(bytes, name));
    const loaded = importedDeposits(imported);
    if (loaded.length) props.setWorkspaceDeposits((list) => [...list, ...loaded], workspaceId);
    if (!mounted.current) return;
    setLines(importLines(imported));
  };

  // ---- journal entries ----
  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copyTimer.current), []);
  const copyJournal = async (card: PaymentCard) => {
    const copied = await copyToClipboard(card.journalEntry ?? '');
    if (!mounted.current) return;
    clearTimeout(copyTimer.current);
    setCopy({ id: card.id, state: copied ? 'copied' : 'failed' });
    if (copied) copyTimer.current = setTimeout(() => setCopy((c) => (c?.id === card.id ? null : c)), COPIED_MS);
  };

  // ---- exports (from the remittances alone) ----
  const exportQuickBooks = async (kind: 'qboDeposits' | 'quickbooksIif') => {
    try {
      const text =
        kind === 'qboDeposits'
          ? await engine.exportQboDepositsCsv({ remits: handles })
          : await engine.exportQuickbooksIif({ remits: handles });
      saveExportOf(kind, { masked: false }, text);
    } catch (error) {
      setLines([{ tone: 'bad', text: `The export failed: ${messageOf(error)}` }]);
    }
  };

  // ---- the cards, drawn as they come into view ----
  const listRef = useRef<HTMLDivElement>(null);
  // Where the list starts on the page; what stands above it (messages, badges, the tour) changes it.
  const [listTop, setListTop] = useState(0);
  useLayoutEffect(() => {
    const top = (listRef.current?.getBoundingClientRect().top ?? 0) + window.scrollY;
    if (top !== listTop) setListTop(top);
  });
  const virtualizer = useWindowVirtualizer({
    count: pages.total ?? 0,
    estimateSize: () => 260,
    overscan: 4,
    scrollMargin: listTop,
  });
  const visible = virtualizer.getVirtualItems();
  const first = visible[0]?.index ?? 0;
  const last = visible.at(-1)?.index ?? 0;
  useEffect(() => pages.want(first, last), [pages, first, last]);

  const badges = tieOut && matchCountBadges({ ...tieOut, unmatched: tieOut.unmatched.length });

  return (
    <div className="flex flex-col gap-4">
      <Card className="flex flex-col gap-3 p-4">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <h2 className="font-semibold">Bank statement tie-out (CSV / BAI2 ↔ TRN02) &amp; QuickBooks</h2>
            <p className="text-sm text-muted">
              Import a bank statement CSV or BAI2 file to verify every 835 EFT actually landed in your operating account. Exports
              contain zero PHI.
            </p>
          </div>
          <div className="flex flex-wrap gap-2">
            <Button size="sm" onClick={() => chooser.current?.click()}>
              + Import Bank CSV / BAI2
            </Button>
            {deposits.length > 0 && (
              <Button size="sm" variant="secondary" onClick={() => props.setWorkspaceDeposits([])}>
                Clear bank ({deposits.length})
              </Button>
            )}
            <Button size="sm" variant="secondary" onClick={() => void exportQuickBooks('qboDeposits')}>
              Export QBO CSV
            </Button>
            <Button size="sm" variant="secondary" onClick={() => void exportQuickBooks('quickbooksIif')}>
              Export QuickBooks .iif
            </Button>
          </div>
          <input
            ref={chooser}
            type="file"
            multiple
            hidden
            accept={BANK_FILES}
            data-testid="bank-chooser"
            onChange={(event) => {
              const files = [...(event.target.files ?? [])];
              event.target.value = '';
              if (files.length) void importFiles(files);
            }}
          />
        </div>
        {lines.map((line, i) => (
          <p key={i} role={line.tone === 'ok' || line.tone === 'neutral' ? 'status' : 'alert'} className={classNames('text-sm', toneText[line.tone])}>
            {line.text}
          </p>
        ))}
        {badges && (
          <div className="flex flex-wrap gap-2" aria-label="Bank match">
            {badges.map((b) => (
              <Badge key={b.text} tone={b.tone}>
                {b.text}
              </Badge>
            ))}
          </div>
        )}
      </Card>

      {tie.error && (
        <p role="alert" className="text-sm text-bad">
          The bank match failed: {tie.error}
        </p>
      )}
      <div ref={listRef} className="relative" style={{ height: virtualizer.getTotalSize() }}>
        {visible.map((item) => {
          const card = pages.row(item.index);
          return (
            <div
              key={item.key}
              data-index={item.index}
              ref={virtualizer.measureElement}
              className="absolute top-0 left-0 w-full pb-4"
              style={{ transform: `translateY(${item.start - virtualizer.options.scrollMargin}px)` }}
            >
              {card ? (
                <PaymentCardView
                  card={card}
                  match={tieOut?.matches[card.id]}
                  copy={copy?.id === card.id ? copy.state : 'idle'}
                  onCopy={() => void copyJournal(card)}
                />
              ) : (
                <Card className="h-60 animate-pulse p-4" aria-busy="true" />
              )}
            </div>
          );
        })}
      </div>

      {tieOut && tieOut.unmatched.length > 0 && (
        <Card className="flex flex-col gap-2 p-4">
          <h3 className="font-semibold">Bank deposits with no matching 835 ERA ({tieOut.unmatched.length})</h3>
          <p className="text-sm text-muted">Check your clearinghouse for missing ERAs corresponding to these EFT credits.</p>
          <div className="max-h-96 overflow-auto" tabIndex={0}>
            <PlainTable columns={unmatchedColumns} stickyHead>
              {tieOut.unmatched.map(({ deposit, trace }, i) => (
                <Row key={i}>
                  <Cell>{deposit.date || '—'}</Cell>
                  <Cell mono>{trace || '—'}</Cell>
                  <Cell>{deposit.description || deposit.fileName}</Cell>
                  <Cell numeric>
                    <Money cents={deposit.amount} />
                  </Cell>
                </Row>
              ))}
            </PlainTable>
          </div>
        </Card>
      )}

      {promptPay && promptPay.total > 0 && (
        <Card className="flex flex-col gap-2 p-4">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h3 className="font-semibold">Prompt-pay late interest check ({promptPay.total})</h3>
            <Badge tone="warn">Interest review</Badge>
          </div>
          <p className="text-sm text-muted">
            Claims paid &gt;45 days after payer receipt (<code>DTM*050</code> → <code>BPR16</code>) with $0 <code>PLB*L6</code> /{' '}
            <code>AMT*I</code> interest paid. Check your state prompt-pay statute.
          </p>
          <div className="overflow-x-auto">
            <PlainTable columns={promptPayColumns}>
              {promptPay.rows.map((row) => (
                <Row key={row.claimId}>
                  <Cell>{row.payer}</Cell>
                  <Cell mono>{row.pcn}</Cell>
                  <Cell>{row.receivedDate}</Cell>
                  <Cell>{row.paymentDate}</Cell>
                  <Cell className="text-warn">{row.daysElapsed}d</Cell>
                  <Cell numeric>
                    <Money cents={row.paid} />
                  </Cell>
                </Row>
              ))}
            </PlainTable>
          </div>
        </Card>
      )}

      {notes.length > 0 && (
        <Card className="flex flex-col gap-1 p-4">
          <h3 className="font-semibold">File-level notes</h3>
          {notes.map((note, i) => (
            <p key={i} className="text-sm">
              {note.fileName}: {note.issue.message}
            </p>
          ))}
        </Card>
      )}
    </div>
  );
}
