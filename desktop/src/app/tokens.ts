// Tax IDs as the screen shows them: through the engine's redactor (its `payee`
// tokens) while masking is on, as they are otherwise.
import { useEffect, useState } from 'react';
import type { AsyncEngine } from '../engine/worker/async_engine';
import type { RedactorState } from './derive';

export function usePayeeTokens(engine: () => Promise<AsyncEngine>, tins: readonly string[], red: RedactorState): (tin: string) => string {
  const [tokens, setTokens] = useState<Map<string, string>>(new Map());
  const key = JSON.stringify(tins);
  useEffect(() => {
    if (!red.enabled) return;
    let live = true;
    void (async () => {
      const e = await engine();
      const made = new Map<string, string>();
      for (const tin of JSON.parse(key) as string[]) if (tin) made.set(tin, await e.redactor.token('payee', tin));
      if (live) setTokens(made);
    })().catch(() => {});
    return () => {
      live = false;
    };
  }, [engine, key, red.enabled, red.epoch]);
  // While tokens are being made, nothing unmasked is shown.
  return (tin) => (red.enabled ? (tokens.get(tin) ?? '…') : tin);
}
