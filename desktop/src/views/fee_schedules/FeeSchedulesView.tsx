// The tab "Fee schedules & baselines": the three sources of an expected
// allowed amount in the order the analysis trusts them: the workspace's
// contract rates (typed or read from a CSV), its Medicare pricing settings
// with sample prices, and the baselines the analysis built from the loaded
// remittances. Changes to the first two replace the workspace's values at once.
import { useCallback, useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { readJsonText, type AnalysisTables, type FeeScheduleRow, type MpfsSettings } from '../../engine/facade';
import type { FeeImport, FeeImportNote } from '../../app/fee_imports';
import { Badge, Button, Card, classNames } from '../../app/ui';
import type { ViewProps } from '../../app/view_props';
import type { Workspace } from '../../app/workspaces';
import { Money } from '../shared/cells';
import { Cell, PlainTable, Row } from '../shared/plain_table';
import { useAnswer } from '../shared/use_answer';
import { RatesTable } from './RatesTable';
import {
  earlierRates,
  earlierRatesText,
  emptyFeeForm,
  feeFormProblems,
  feeImportMessage,
  feeRowFromForm,
  mpfsSettingChoices,
  mpfsSettingLabel,
  mpfsSettingOf,
  removedRatesText,
  samplePrices,
  type FeeForm,
  type FeeFormProblems,
  type FeeImportTone,
} from './fee_model';

const FEE_FILES = '.csv,.tsv,.txt';
const field = 'h-9 rounded-lg border border-line bg-card px-2 text-sm';

const baselineColumns = [
  { header: 'Payer' },
  { header: 'CPT' },
  { header: 'Modifiers' },
  { header: 'Samples', numeric: true },
  { header: 'Mode', numeric: true },
  { header: 'Median', numeric: true },
  { header: 'Baseline used', numeric: true },
];

const noteClass: Record<FeeImportTone, string> = {
  ok: 'text-sm text-ok',
  warn: 'rounded-lg border border-warn bg-warn-soft px-3 py-2 text-sm text-warn',
  bad: 'rounded-lg border border-bad bg-bad-soft px-3 py-2 text-sm text-bad',
};

function ImportMessage({ note, removeEarlier }: { note: FeeImportNote; removeEarlier(): void }) {
  const pending = note.earlier && note.removed === undefined ? earlierRatesText(note.earlier.length) : null;
  const tone = pending && note.tone === 'ok' ? 'warn' : note.tone;
  return (
    <div role={tone === 'ok' ? 'status' : 'alert'} className={classNames(noteClass[tone], 'flex flex-col items-start gap-2')}>
      <p>{note.text}</p>
      {pending && (
        <p className="flex flex-wrap items-center gap-2">
          <span>{pending.text}</span>
          <Button size="sm" variant="secondary" onClick={removeEarlier}>
            {pending.button}
          </Button>
        </p>
      )}
      {note.removed !== undefined && <p>{removedRatesText(note.removed)}</p>}
    </div>
  );
}

type ContractCardProps = Pick<ViewProps, 'engine' | 'importFeeSchedule' | 'setFeeNote' | 'leaveFeeNote'> & {
  workspace: Workspace;
  setRows: ViewProps['setFeeSchedule'];
  /** What the card says of the last fee CSV imported into its workspace. */
  message: FeeImportNote | null;
};

function ContractCard({ engine, workspace, setRows, message, importFeeSchedule, setFeeNote, leaveFeeNote }: ContractCardProps) {
  const rows = workspace.feeSchedule;
  const [form, setForm] = useState<FeeForm>(emptyFeeForm);
  const [problems, setProblems] = useState<FeeFormProblems>({});
  const chooser = useRef<HTMLInputElement>(null);
  const problemId = useId();

  // The note the card shows goes once the card is left (for another workspace
  // or tab); one that lands while the card is away waits for it.
  const shown = useRef(message);
  shown.current = message;
  useEffect(() => {
    const id = workspace.id;
    return () => {
      if (shown.current) leaveFeeNote(id, shown.current);
    };
  }, [workspace.id, leaveFeeNote]);

  const checkForm = async (f: FeeForm) => {
    const cents = await engine.parseMoney(f.allowed).catch(() => null);
    return { cents, problems: feeFormProblems(f, cents) };
  };

  // A problem shown beside a field goes once the field is corrected (and
  // follows what is typed until then); fields without one are not judged early.
  const judged = Boolean(problems.cpt || problems.allowed);
  useEffect(() => {
    if (!judged) return;
    let live = true;
    void checkForm(form).then((check) => {
      if (!live) return;
      setProblems((p) => {
        const next = { cpt: p.cpt && check.problems.cpt, allowed: p.allowed && check.problems.allowed };
        return next.cpt === p.cpt && next.allowed === p.allowed ? p : next;
      });
    });
    return () => {
      live = false;
    };
  }, [form, judged, engine]);
  const remove = useCallback((row: FeeScheduleRow) => setRows((list) => list.filter((r) => r !== row)), [setRows]);

  const add = async (event: FormEvent) => {
    event.preventDefault();
    const check = await checkForm(form);
    const row = feeRowFromForm(form, check.cents, Date.now());
    if (!row) {
      setProblems(check.problems);
      return;
    }
    setRows((list) => [...list, row]);
    setForm((f) => ({ ...f, cpt: '', modifier: '', allowed: '' }));
    setProblems({});
  };

  // The file belongs to the workspace shown when it was chosen, also when
  // another is chosen while it is read: its rates and message go there.
  const importCsv = async (file: File) => {
    const chosenIn = { id: workspace.id, name: workspace.name };
    let landed: FeeImport;
    try {
      // The file's bytes: the engine decodes them as it decodes every file.
      const read = readJsonText(await engine.parseFeeScheduleCsvText(new Uint8Array(await file.arrayBuffer())));
      const said = feeImportMessage(read);
      landed = {
        chosenIn,
        fileName: file.name,
        rows: read.rows,
        note: (schedule) => {
          const earlier = earlierRates(schedule, read.rows);
          return { ...said, ...(earlier.length ? { earlier } : {}) };
        },
      };
    } catch (error) {
      const text = `Could not read ${file.name}: ${error instanceof Error ? error.message : String(error)}`;
      landed = { chosenIn, fileName: file.name, rows: [], note: () => ({ tone: 'bad', text }) };
    }
    importFeeSchedule(landed);
  };

  // Removes exactly the rates the import found earlier, by the rows themselves
  // (imported rows can share an id), in one change of the workspace.
  const removeEarlier = () => {
    if (!message?.earlier) return;
    const earlier = new Set(message.earlier);
    const removed = rows.reduce((n, row) => n + (earlier.has(row) ? 1 : 0), 0);
    setRows((list) => list.filter((row) => !earlier.has(row)));
    setFeeNote(workspace.id, { ...message, removed });
  };

  const input = (key: keyof FeeForm, placeholder: string, className: string) => {
    const problem = key === 'cpt' || key === 'allowed' ? problems[key] : undefined;
    // The input keeps its place in the tree when its problem comes and goes, so it keeps the focus.
    return (
      <span className="flex flex-col gap-1">
        <input
          className={classNames(field, className, 'aria-invalid:border-bad')}
          placeholder={placeholder}
          aria-label={placeholder}
          aria-invalid={problem ? true : undefined}
          aria-describedby={problem ? `${problemId}-${key}` : undefined}
          value={form[key]}
          onChange={(event) => {
            const value = event.currentTarget.value;
            setForm((f) => ({ ...f, [key]: value }));
          }}
        />
        {problem && (
          <span id={`${problemId}-${key}`} role="alert" className={classNames('text-xs text-bad', className)}>
            {problem}
          </span>
        )}
      </span>
    );
  };

  return (
    <Card className="flex flex-col gap-3 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col items-start gap-1">
          <Badge tone="ok">Tier 1 · Strongest</Badge>
          <h2 className="font-semibold">Contract fee schedule ({rows.length})</h2>
          <p className="text-sm text-muted">
            Direct payer contract rate overrides MPFS and historical baselines when payer + CPT matches. Stored only in this tab /
            local vault.
          </p>
        </div>
        <Button size="sm" variant="secondary" onClick={() => chooser.current?.click()}>
          Import fee CSV
        </Button>
        <input
          ref={chooser}
          type="file"
          hidden
          accept={FEE_FILES}
          data-testid="fee-chooser"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (file) void importCsv(file);
          }}
        />
      </div>
      {message && <ImportMessage note={message} removeEarlier={removeEarlier} />}
      <form className="flex flex-wrap items-start gap-2" onSubmit={(event) => void add(event)}>
        {input('payer', 'Payer (or *)', 'w-36')}
        {input('cpt', 'CPT (e.g. 99214)', 'w-36')}
        {input('modifier', 'Mod', 'w-16')}
        {input('allowed', 'Allowed $', 'w-28')}
        <Button size="sm" type="submit" className="h-9">
          Add
        </Button>
      </form>
      {rows.length > 0 && <RatesTable rows={rows} remove={remove} />}
    </Card>
  );
}

function MedicareCard({
  engine,
  tables,
  mpfs,
  setMpfs,
  skipped,
}: Pick<ViewProps, 'engine'> & { tables: AnalysisTables; mpfs: MpfsSettings; setMpfs(settings: MpfsSettings): void; skipped: number }) {
  const info = tables.mpfsScheduleInfo;
  const prices = useAnswer(() => samplePrices((cpt, settings) => engine.mpfsPrice(cpt, settings), mpfs), [engine, mpfs]).value ?? [];

  return (
    <Card className="flex flex-col gap-3 p-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex flex-col items-start gap-1">
          <Badge tone="brand">Tier 2 · Medicare Reference</Badge>
          <h2 className="font-semibold">Medicare MPFS {info.version} engine</h2>
          <p className="text-sm text-muted">Checks Medicare (MB/MA) allowed amounts via RVU × GPCI × CF, excluding 2% CO-253 sequestration.</p>
        </div>
        <label className="inline-flex items-center gap-2 text-sm">
          <input type="checkbox" checked={mpfs.enabled} onChange={(event) => setMpfs({ ...mpfs, enabled: event.currentTarget.checked })} />
          Enable
        </label>
      </div>
      <p className="rounded-lg border border-line bg-subtle px-3 py-2 text-xs text-muted">
        <strong className="text-fg">Applicable DOS:</strong> {info.effectiveFrom} to {info.effectiveTo} (CY 2027+ dates of service
        are automatically excluded until CY 2027 RVUs/CF are loaded) · <strong className="text-fg">Setting:</strong>{' '}
        {mpfs.nonFacility ? 'Non-facility' : 'Facility'} · <strong className="text-fg">Locality:</strong> {mpfs.localityLabel} ·{' '}
        <strong className="text-fg">Source:</strong>{' '}
        <a className="text-brand underline" href={info.sourceUrl} target="_blank" rel="noopener noreferrer">
          {info.source}
        </a>{' '}
        ({info.coverageNote}).
      </p>
      {skipped > 0 && (
        <p className="rounded-lg border border-warn bg-warn-soft px-3 py-2 text-sm text-warn">
          {skipped} Medicare service line(s) had a date of service outside CY 2026 and were skipped to avoid applying 2026 MPFS rates to
          other service years.
        </p>
      )}
      {/* The lists take the width of their half, not that of their longest choice, so a half-width card never spills over. */}
      <div className="grid gap-3 sm:grid-cols-2">
        <label className="grid min-w-0 gap-1 text-sm">
          <span>MAC Locality (GPCI)</span>
          <select
            className={classNames(field, 'w-full')}
            value={mpfs.localityLabel}
            onChange={(event) => {
              const locality = tables.mpfsLocalities.find((l) => l.label === event.currentTarget.value);
              if (locality)
                setMpfs({
                  ...mpfs,
                  localityLabel: locality.label,
                  workGpci: locality.workGpci,
                  peGpci: locality.peGpci,
                  mpGpci: locality.mpGpci,
                });
            }}
          >
            {tables.mpfsLocalities.map((l) => (
              <option key={l.label} value={l.label}>
                {l.label}
              </option>
            ))}
          </select>
        </label>
        <label className="grid min-w-0 gap-1 text-sm">
          <span>Setting &amp; CF (CY 2026)</span>
          <select
            className={classNames(field, 'w-full')}
            value={mpfsSettingOf(mpfs)}
            onChange={(event) => {
              const choice = mpfsSettingChoices.find((c) => c.value === event.currentTarget.value);
              if (choice) setMpfs({ ...mpfs, nonFacility: choice.nonFacility, qpp: choice.qpp });
            }}
          >
            {mpfsSettingChoices.map((c) => (
              <option key={c.value} value={c.value}>
                {mpfsSettingLabel(c, tables.mpfsConversionFactors)}
              </option>
            ))}
          </select>
        </label>
      </div>
      <p className="text-sm" aria-label="Sample prices">
        {prices.map((p, i) => (
          <span key={p.cpt}>
            {i > 0 && ' · '}
            {p.cpt}: <Money cents={p.cents} />
          </span>
        ))}{' '}
        <span className="text-muted">({tables.mpfsRvus.length} CPTs built-in)</span>
      </p>
    </Card>
  );
}

function BaselinesCard({ baselines }: { baselines: ViewProps['analysis']['baselines'] }) {
  return (
    <Card className="flex flex-col gap-3 p-4">
      <div className="flex flex-col items-start gap-1">
        <Badge tone="neutral">Tier 3 · Historical Anomaly Lead</Badge>
        <h2 className="font-semibold">Historical ERA statistical baselines</h2>
        <p className="text-sm text-muted">
          Zero-config statistical baselines built from clean paid lines in your files (5+ lines per Payer + CPT + modifier). Each
          amount is per unit of service, as contract and MPFS rates are: a line of several units is held to it times its units. Any
          line allowed more than 3% and $5 below that is flagged as a suspected anomaly lead to verify against your contract,
          unless overridden by Tier 1 (contract rate) or Tier 2 (MPFS) above.
        </p>
      </div>
      <div className="max-h-[32rem] overflow-auto" tabIndex={0}>
        <PlainTable columns={baselineColumns} stickyHead>
          {baselines.length === 0 ? (
            <Row>
              <Cell colSpan={7} className="py-2 text-muted">
                Not enough history yet — baselines need 5+ paid lines for the same payer and code.
              </Cell>
            </Row>
          ) : (
            baselines.map((b) => (
              <Row key={b.key}>
                <Cell>{b.payer}</Cell>
                <Cell mono>{b.procedure}</Cell>
                <Cell mono>{b.modifiers || '—'}</Cell>
                <Cell numeric>{b.n}</Cell>
                <Cell numeric>{b.mode === null ? '—' : <Money cents={b.mode} />}</Cell>
                <Cell numeric>
                  <Money cents={b.median} />
                </Cell>
                <Cell numeric>
                  <span className="inline-flex items-center gap-2">
                    <Money cents={b.baseline} className="font-semibold" />
                    <Badge>{b.method}</Badge>
                  </span>
                </Cell>
              </Row>
            ))
          )}
        </PlainTable>
      </div>
    </Card>
  );
}

export function FeeSchedulesView(props: ViewProps) {
  const { engine, workspace, analysis } = props;
  const tables = useAnswer(() => engine.analysisTables(), [engine]).value;
  return (
    <div className="flex flex-col gap-4">
      <div className="grid gap-4 lg:grid-cols-2">
        {/* A card of each workspace's own: what it says of one schedule goes when another workspace is chosen. */}
        <ContractCard
          key={workspace.id}
          engine={engine}
          workspace={workspace}
          setRows={props.setFeeSchedule}
          message={props.feeNote}
          importFeeSchedule={props.importFeeSchedule}
          setFeeNote={props.setFeeNote}
          leaveFeeNote={props.leaveFeeNote}
        />
        {tables && (
          <MedicareCard
            engine={engine}
            tables={tables}
            mpfs={workspace.mpfs}
            setMpfs={props.setMpfs}
            skipped={analysis.matchSummary.mpfsSkippedNon2026}
          />
        )}
      </div>
      <BaselinesCard baselines={analysis.baselines} />
    </div>
  );
}
