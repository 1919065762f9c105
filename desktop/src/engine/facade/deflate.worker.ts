// A deflate worker: compresses the archive parts that the engine worker hands
// it (part_deflate.ts), each with the platform's own deflate.
import { servePartRequests, type DeflateRequest } from './part_deflate';

interface WorkerScope {
  postMessage(message: unknown, transfer: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<DeflateRequest>) => void): void;
}

const scope = self as unknown as WorkerScope;
const serve = servePartRequests((answer, transfer) => scope.postMessage(answer, transfer ?? []));
scope.addEventListener('message', (event) => serve(event.data));
