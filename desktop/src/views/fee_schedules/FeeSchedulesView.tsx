// The tab "Fee schedules & baselines": the three sources of an expected
// allowed amount in the order the analysis trusts them: the workspace's
// contract rates (typed or read from a CSV), its Medicare pricing settings
// with sample prices, and the baselines the analysis built from the loaded
// remittances. Changes to the first two replace the workspace's values at once.
import { useCallback, useRef, useState, type FormEvent } from 'react';
import { readJsonText, type AnalysisTables, type FeeScheduleRow, type MpfsSettings } from '../../engine/facade';
import { Badge, Button, Card, classNames } from '../../app/ui';
import type { ViewProps } from '../../app/view_props';
import { Money } from '../shared/cells';
import { Cell, PlainTable, Row } from '../shared/plain_table';
import { useAnswer } from '../shared/use_answer';
import { RatesTable } from './RatesTable';
import {
  emptyFeeForm,
  feeRowFromForm,
  mpfsSettingChoices,
  mpfsSettingLabel,
  mpfsSettingOf,
  samplePrices,
  type FeeForm,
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

function ContractCard({ engine, rows, setRows }: Pick<ViewProps, 'engine'> & { rows: FeeScheduleRow[]; setRows: ViewProps['setFeeSchedule'] }) {
  const [form, setForm] = useState<FeeForm>(emptyFeeForm);
  const [message, setMessage] = useState<{ tone: 'ok' | 'bad'; text: string } | null>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const remove = useCallback((row: FeeScheduleRow) => setRows((list) => list.filter((r) => r !== row)), [setRows]);

  const add = async (event: FormEvent) => {
    event.preventDefault();
    const cents = await engine.parseMoney(form.allowed).catch(() => null);
    const row = feeRowFromForm(form, cents, Date.now());
    if (!row) return;
    setRows((list) => [...list, row]);
    setForm((f) => ({ ...f, cpt: '', modifier: '', allowed: '' }));
  };

  const importCsv = async (file: File) => {
    try {
      const read = readJsonText(await engine.parseFeeScheduleCsvText(await file.text()));
      if (!read.length) {
        setMessage({ tone: 'ok', text: 'Could not find CPT and Allowed/Rate columns in that CSV.' });
        return;
      }
      setRows((list) => [...list, ...read]);
      setMessage({ tone: 'ok', text: `Imported ${read.length} contracted rates locally (0 bytes uploaded).` });
    } catch (error) {
      setMessage({ tone: 'bad', text: `Could not read ${file.name}: ${error instanceof Error ? error.message : String(error)}` });
    }
  };

  const input = (key: keyof FeeForm, placeholder: string, className: string) => (
    <input
      className={`${field} ${className}`}
      placeholder={placeholder}
      aria-label={placeholder}
      value={form[key]}
      onChange={(event) => {
        const value = event.currentTarget.value;
        setForm((f) => ({ ...f, [key]: value }));
      }}
    />
  );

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
      {message && (
        <p role={message.tone === 'ok' ? 'status' : 'alert'} className={message.tone === 'ok' ? 'text-sm text-ok' : 'text-sm text-bad'}>
          {message.text}
        </p>
      )}
      <form className="flex flex-wrap gap-2" onSubmit={(event) => void add(event)}>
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
          Zero-config statistical baselines built from clean paid lines in your files (5+ lines per Payer + CPT + modifier). Any
          line allowed more than 3% and $5 below this number is flagged as a suspected anomaly lead to verify against your contract,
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
        <ContractCard engine={engine} rows={workspace.feeSchedule} setRows={props.setFeeSchedule} />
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
