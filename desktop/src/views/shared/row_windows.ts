// Rows of a long list fetched from the engine a block at a time, as the list
// scrolls: the engine filters, sorts and totals; the page keeps only the blocks
// asked for under the current query. A new query keeps the old rows on screen
// until its own first answer arrives, so filtering does not flash empty.
import { startTransition, useCallback, useEffect, useReducer, useRef } from 'react';

export interface RowAnswer<Row, Extra> {
  /** Rows passing the query. */
  total: number;
  rows: Row[];
  /** What the query answers besides its rows (totals). */
  extra: Extra;
}

export interface RowWindows<Row, Extra> {
  /** The rows passing the query shown; null until the first answer. */
  total: number | null;
  extra: Extra | null;
  /** The key of the query whose rows are shown. */
  shownKey: string | null;
  row(index: number): Row | undefined;
  /** The index of the first row read that passes the test; null when none does. */
  indexWhere(test: (row: Row) => boolean): number | null;
  /** Asks for the rows from `first` to `last` (inclusive). */
  want(first: number, last: number): void;
}

interface Shown<Row, Extra> {
  key: string;
  total: number;
  extra: Extra;
  blocks: Map<number, Row[]>;
}

export const ROW_BLOCK = 50;

/** The engine's answer to a query of an analysis it no longer holds. */
export const analysisLetGo = (error: unknown): boolean =>
  error instanceof Error && error.name === 'ArgumentError' && error.message.startsWith('no analysis is held under handle ');

/**
 * The rows of the query named `key` (a new key is a new query: other filters,
 * another analysis, new work items or tokens). `fetch` answers `count` rows from
 * `offset`; only answers to the latest key are kept.
 */
export function useRowWindows<Row, Extra>(
  key: string,
  fetch: (offset: number, count: number) => Promise<RowAnswer<Row, Extra>>,
  block = ROW_BLOCK,
): RowWindows<Row, Extra> {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const shown = useRef<Shown<Row, Extra> | null>(null);
  const latest = useRef(key);
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;
  const wanted = useRef({ first: 0, last: block - 1 });
  const pending = useRef(new Set<string>());

  const load = useCallback(
    (forKey: string, firstBlock: number, lastBlock: number, replace: boolean) => {
      const tag = `${forKey}\u0000${firstBlock}\u0000${lastBlock}`;
      if (pending.current.has(tag)) return;
      pending.current.add(tag);
      fetchRef
        .current(firstBlock * block, (lastBlock - firstBlock + 1) * block)
        .then((answer) => {
          if (latest.current !== forKey) return;
          const current = shown.current;
          const blocks = replace || !current || current.key !== forKey ? new Map<number, Row[]>() : current.blocks;
          for (let b = firstBlock; b <= lastBlock; b++) {
            const at = (b - firstBlock) * block;
            if (at < answer.rows.length || b === firstBlock) blocks.set(b, answer.rows.slice(at, at + block));
          }
          shown.current = { key: forKey, total: answer.total, extra: answer.extra, blocks };
          // Drawing the rows that arrived may be cut into slices, so typing and scrolling stay answered.
          startTransition(redraw);
        })
        // The engine lets an analysis go as soon as it keeps the next one, a moment before the page shows
        // the new one (a workspace switch): a query of the old one then fails, and the new one's follows.
        // Only other failures of the query shown are worth a word.
        .catch((error: unknown) => {
          if (latest.current === forKey && !analysisLetGo(error)) console.error('rows could not be read', error);
        })
        .finally(() => pending.current.delete(tag));
    },
    [block],
  );

  const ensure = useCallback(() => {
    const current = shown.current;
    if (!current || current.key !== latest.current) return;
    const last = Math.min(wanted.current.last, Math.max(current.total - 1, 0));
    for (let b = Math.floor(wanted.current.first / block); b <= Math.floor(last / block); b++)
      if (!current.blocks.has(b)) load(current.key, b, b, false);
  }, [block, load]);

  // A new query: the blocks on screen, in one answer that replaces the rows shown.
  useEffect(() => {
    latest.current = key;
    const firstBlock = Math.floor(wanted.current.first / block);
    const lastBlock = Math.max(firstBlock, Math.floor(wanted.current.last / block));
    load(key, firstBlock, lastBlock, true);
  }, [key, block, load]);

  // Once the answer to a new query is shown, fetch what else is on screen.
  const shownKey = shown.current?.key ?? null;
  useEffect(() => ensure(), [shownKey, ensure]);

  const want = useCallback(
    (first: number, last: number) => {
      if (wanted.current.first === first && wanted.current.last === last) return;
      wanted.current = { first, last };
      ensure();
    },
    [ensure],
  );

  const current = shown.current;
  return {
    total: current?.total ?? null,
    extra: current?.extra ?? null,
    shownKey,
    row: (index: number) => current?.blocks.get(Math.floor(index / block))?.[index % block],
    indexWhere: (test: (row: Row) => boolean) => {
      for (const [b, rows] of current?.blocks ?? []) {
        const at = rows.findIndex(test);
        if (at >= 0) return b * block + at;
      }
      return null;
    },
    want,
  };
}
