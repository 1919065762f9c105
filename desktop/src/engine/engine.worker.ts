// The engine worker: the page's one engine instance, in a module worker.
import type { Endpoint } from 'comlink';
import { serveEngine } from './engine_service';

serveEngine(self as unknown as Endpoint);
