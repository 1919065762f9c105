// Rows that the engine answers a page at a time: the pages a list shows are
// asked for as they come into view and kept until the list's key changes (new
// files, a rebuilt redactor), when every page is asked for again.
import { useCallback, useEffect, useRef, useState } from 'react';

export interface Pages<T> {
  /** Rows of all pages together; null until the first page has answered. */
  total: number | null;
  /** The row at an index, or undefined while its page is on its way. */
  row(index: number): T | undefined;
  /** Asks for the pages that hold these rows (each page once). */
  want(indexes: readonly number[]): void;
  /** The last failure to read a page. */
  error: string | null;
}

export function usePages<T>(
  key: string,
  pageSize: number,
  fetchPage: (offset: number, count: number) => Promise<{ total: number; rows: T[] }>,
): Pages<T> {
  const [state, setState] = useState<{ key: string; total: number | null; pages: Map<number, T[]>; error: string | null }>(() => ({
    key,
    total: null,
    pages: new Map(),
    error: null,
  }));
  const asked = useRef<{ key: string; pages: Set<number> }>({ key, pages: new Set() });
  const fetchRef = useRef(fetchPage);
  fetchRef.current = fetchPage;

  const load = useCallback(
    (page: number) => {
      if (asked.current.key !== key) asked.current = { key, pages: new Set() };
      if (asked.current.pages.has(page)) return;
      asked.current.pages.add(page);
      fetchRef.current(page * pageSize, pageSize).then(
        ({ total, rows }) =>
          setState((s) => {
            const base = s.key === key ? s : { key, total: null, pages: new Map<number, T[]>(), error: null };
            const pages = new Map(base.pages);
            pages.set(page, rows);
            return { ...base, total, pages };
          }),
        (error: unknown) => {
          asked.current.pages.delete(page);
          setState((s) => ({ ...(s.key === key ? s : { key, total: null, pages: new Map<number, T[]>() }), error: String(error) }));
        },
      );
    },
    [key, pageSize],
  );

  // The first page tells how many rows there are.
  useEffect(() => load(0), [load]);

  const current = state.key === key ? state : { total: null, pages: new Map<number, T[]>(), error: null };
  return {
    total: current.total,
    error: current.error,
    row: (index) => current.pages.get(Math.floor(index / pageSize))?.[index % pageSize],
    want: (indexes) => {
      for (const page of new Set(indexes.map((i) => Math.floor(i / pageSize)))) load(page);
    },
  };
}
