// The tab "Code library": the CARC and RARC tables the product explains,
// searchable, with the CARCs filtered by action category and CAQH CORE
// scenario. The tables are the engine's static reference, read once.
import { useMemo, useState } from 'react';
import type { CarcCategory, CoreScenarioId } from '../../engine/facade';
import { Badge, Card } from '../../app/ui';
import type { ViewProps } from '../../app/view_props';
import { FilterSelect, SearchField } from '../shared/controls';
import { useAnswer } from '../shared/use_answer';
import { codeLists, type CodeFilter } from './code_filter';

const scenarioIds: CoreScenarioId[] = ['S1', 'S2', 'S3', 'S4'];

export function CodeLibraryView({ engine }: Pick<ViewProps, 'engine'>) {
  const tables = useAnswer(() => engine.codeTables(), [engine]).value;
  const [filter, setFilter] = useState<CodeFilter>({ search: '', category: 'all', scenario: 'all' });
  const lists = useMemo(() => tables && codeLists(tables.carcTable, tables.rarcList, filter), [tables, filter]);
  if (!tables || !lists) return null;
  const categories = Object.entries(tables.carcCategoryLabels) as [CarcCategory, string][];

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap gap-2">
        <SearchField
          className="min-w-72 flex-1"
          label="Search a code or keyword"
          placeholder="Search a code or keyword (e.g. 45, 186, N290, authorization)…"
          value={filter.search}
          onChange={(search) => setFilter((f) => ({ ...f, search }))}
        />
        <FilterSelect
          label="Filter by action category"
          value={filter.category}
          options={[{ value: 'all' as const, label: 'All categories' }, ...categories.map(([value, label]) => ({ value, label }))]}
          onChange={(category) => setFilter((f) => ({ ...f, category }))}
        />
        <FilterSelect
          label="Filter by CAQH CORE scenario"
          value={filter.scenario}
          options={[{ value: 'all' as const, label: 'All CAQH CORE scenarios' }, ...scenarioIds.map((id) => ({ value: id, label: tables.coreScenarios[id].label }))]}
          onChange={(scenario) => setFilter((f) => ({ ...f, scenario }))}
        />
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <Card className="flex max-h-[70vh] flex-col p-4">
          <h2 className="mb-2 font-semibold">
            CARC ({lists.carcs.length} of {tables.carcTable.length})
          </h2>
          <ul className="flex flex-col divide-y divide-line overflow-y-auto" aria-label="CARC codes" tabIndex={0}>
            {lists.carcs.map((c, i) => (
              <li key={`${c.code}-${i}`} className="flex flex-col gap-1 py-2 text-sm">
                <div className="flex flex-wrap items-center gap-2">
                  <strong className="font-mono">{c.code}</strong>
                  <Badge>{tables.carcCategoryLabels[c.category]}</Badge>
                  {c.coreScenario && <Badge tone="brand">{tables.coreScenarios[c.coreScenario].label}</Badge>}
                  <span className="text-xs text-muted">{c.groups.join('/')}</span>
                </div>
                <p>{c.title}</p>
                <p className="text-xs text-muted">{c.action ?? tables.carcCategoryAdvice[c.category]}</p>
              </li>
            ))}
          </ul>
        </Card>
        <Card className="flex max-h-[70vh] flex-col p-4">
          <h2 className="mb-2 font-semibold">
            RARC ({lists.rarcMatches} of {tables.rarcList.length})
          </h2>
          {!lists.searching && lists.rarcMatches > lists.rarcs.length && (
            <p className="mb-2 text-xs text-muted">
              Showing first {lists.rarcs.length} of {lists.rarcMatches} bundled RARCs — type a code or keyword above to search all{' '}
              {tables.rarcList.length}.
            </p>
          )}
          <ul className="flex flex-col divide-y divide-line overflow-y-auto" aria-label="RARC codes" tabIndex={0}>
            {lists.rarcs.map((r, i) => (
              <li key={`${r.code}-${i}`} className="py-2 text-sm">
                <strong className="font-mono">{r.code}</strong>
                {r.alert && (
                  <Badge tone="warn" className="ml-2">
                    Alert
                  </Badge>
                )}{' '}
                — {r.text}
              </li>
            ))}
          </ul>
        </Card>
      </div>
      <p className="text-xs text-muted">
        {tables.carcTable.length} CARCs &amp; {tables.rarcList.length} RARCs + CAQH CORE Business Scenarios bundled offline in the app.
        Plain-English paraphrases — confirm against the current X12 code lists for adjudication decisions.
      </p>
    </div>
  );
}
