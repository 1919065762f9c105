// Answering parse requests: the parsing worker's handler, also usable where no
// worker runs. Every request gets exactly one response, in arrival order, even
// when the engine cannot be loaded or the batch fails as a whole.
import { loadEngine } from '../engine';
import type { ParseEntry, ParseInputFile, ParseRequest, ParseResponse } from '../engine';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// A request that does not have the ParseRequest form is answered as well as it
// can be: its id when it has a numeric one (else -1), and no files.
function filesOf(request: unknown): ParseInputFile[] {
  const files = (request as { files?: unknown } | null)?.files;
  return Array.isArray(files) ? (files as ParseInputFile[]) : [];
}

function idOf(request: unknown): number {
  const id = (request as { id?: unknown } | null)?.id;
  return typeof id === 'number' ? id : -1;
}

/** Parses one request's batch and answers it. Never rejects. */
export async function handleParseRequest(request: ParseRequest): Promise<ParseResponse> {
  const id = idOf(request);
  const files = filesOf(request);
  let entries: ParseEntry[];
  let ms = 0;
  try {
    const engine = await loadEngine();
    const started = performance.now();
    entries = engine.parseFiles(files);
    ms = Math.round(performance.now() - started);
  } catch (error) {
    // The batch itself failed (the engine did not load, memory ran out): every
    // file is reported, so the requester is never left waiting.
    const message = `Parse failed: ${messageOf(error)}`;
    entries = files.map((f, i) => ({ type: 'error', name: String(f?.name ?? `file ${i + 1}`), message }));
  }
  return { id, entries, ms };
}

/** The parts of a worker's global scope that the handler uses. */
export interface ParseWorkerScope {
  onmessage: ((event: MessageEvent) => void) | null;
  postMessage(message: ParseResponse): void;
}

/** Answers the scope's messages one at a time, in the order they arrive. */
export function serveParseRequests(scope: ParseWorkerScope): void {
  let queue: Promise<void> = Promise.resolve();
  scope.onmessage = (event: MessageEvent) => {
    const request = event.data as ParseRequest;
    queue = queue.then(async () => {
      scope.postMessage(await handleParseRequest(request));
    });
  };
}
