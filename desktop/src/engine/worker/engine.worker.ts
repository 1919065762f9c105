// The engine worker: the page's one engine instance, in a module worker, warmed
// while the page waits for the user (unless the page started it cold, after a
// trap of the engine before it, when a warm-up would only risk another).
import type { Endpoint } from 'comlink';
import { serveEngine, warmWhenIdle } from './engine_service';
import { COLD_ENGINE_WORKER } from './remote';

serveEngine(self as unknown as Endpoint);
if ((self as unknown as { name?: string }).name !== COLD_ENGINE_WORKER) void warmWhenIdle().catch(() => {});
