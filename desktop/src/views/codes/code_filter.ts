// The code library's lists: the CARCs that pass the category and scenario
// filters and the search, and the RARCs that match the search.
import type { CarcCategory, CarcEntry, CoreScenarioId, RarcEntry } from '../../engine/facade';

/** RARCs shown while nothing is searched. */
export const RARC_PREVIEW = 200;

export interface CodeFilter {
  search: string;
  category: CarcCategory | 'all';
  scenario: CoreScenarioId | 'all';
}

export interface CodeLists {
  carcs: CarcEntry[];
  /** RARCs matching the search (every RARC without one). */
  rarcMatches: number;
  /** The matches shown: all of them while searching, else the first RARC_PREVIEW. */
  rarcs: RarcEntry[];
  searching: boolean;
}

export function codeLists(carcTable: readonly CarcEntry[], rarcList: readonly RarcEntry[], filter: CodeFilter): CodeLists {
  const query = filter.search.toLowerCase();
  const searching = filter.search !== '';
  const carcs = carcTable.filter(
    (c) =>
      (filter.category === 'all' || c.category === filter.category) &&
      (filter.scenario === 'all' || c.coreScenario === filter.scenario) &&
      (!searching || `${c.code} ${c.title} ${c.action ?? ''}`.toLowerCase().includes(query)),
  );
  const matches = searching ? rarcList.filter((r) => `${r.code} ${r.text}`.toLowerCase().includes(query)) : rarcList;
  return {
    carcs,
    rarcMatches: matches.length,
    rarcs: searching ? [...matches] : matches.slice(0, RARC_PREVIEW),
    searching,
  };
}
