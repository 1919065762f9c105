// An engine answer a view shows: asked again whenever one of its inputs
// changes; an answer to earlier inputs is dropped, and a failure is kept to be
// said.
import { useEffect, useState, type DependencyList } from 'react';

export interface Answer<T> {
  /** The latest answer; null until the first arrives. */
  value: T | null;
  error: string | null;
}

export function useAnswer<T>(ask: () => Promise<T>, inputs: DependencyList): Answer<T> {
  const [answer, setAnswer] = useState<Answer<T>>({ value: null, error: null });
  useEffect(() => {
    let live = true;
    ask().then(
      (value) => live && setAnswer({ value, error: null }),
      (error: unknown) => live && setAnswer((a) => ({ ...a, error: error instanceof Error ? error.message : String(error) })),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, inputs);
  return answer;
}
