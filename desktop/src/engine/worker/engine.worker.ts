// The engine worker: the page's one engine instance, in a module worker, warmed
// while the page waits for the user.
import type { Endpoint } from 'comlink';
import { serveEngine, warmWhenIdle } from './engine_service';

serveEngine(self as unknown as Endpoint);
void warmWhenIdle().catch(() => {});
