// The header's count of the network requests this page made since files last
// finished loading (resource-timing entries), to show that none carry file data.
import { useEffect, useState } from 'react';

export interface NetworkCount {
  requests: number;
  bytes: number;
}

// Addresses that never reach a network: in-page data, and the shell's own IPC.
const LOCAL = /^(blob|data|ipc):/;

export function countRequests(entries: readonly Pick<PerformanceResourceTiming, 'name' | 'startTime' | 'transferSize'>[], since: number): NetworkCount {
  let requests = 0;
  let bytes = 0;
  for (const entry of entries) {
    if (entry.startTime < since || LOCAL.test(entry.name)) continue;
    requests += 1;
    bytes += entry.transferSize || 0;
  }
  return { requests, bytes };
}

export function NetworkCounter({ since }: { since: number | null }) {
  const [count, setCount] = useState<NetworkCount>({ requests: 0, bytes: 0 });
  useEffect(() => {
    if (since === null) return;
    const update = () =>
      setCount(countRequests(performance.getEntriesByType('resource') as PerformanceResourceTiming[], since));
    update();
    if (typeof PerformanceObserver === 'undefined') return;
    const observer = new PerformanceObserver(update);
    try {
      observer.observe({ type: 'resource', buffered: true });
    } catch {
      return;
    }
    return () => observer.disconnect();
  }, [since]);
  if (since === null) return null;
  return (
    <span
      className="hidden text-xs text-muted md:inline"
      title="Requests made by this page since your files loaded (Resource Timing API). None of them carry file data."
      data-testid="network-counter"
    >
      Network since load: {count.requests} request{count.requests === 1 ? '' : 's'} · {count.bytes} B
    </span>
  );
}
