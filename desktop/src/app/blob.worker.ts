// Makes a download's Blob from bytes handed over to it, so that a large file is
// copied into the Blob off the page's thread (the Blob itself crosses back
// without a copy). It says "ready" first: the bytes are handed over only to a
// worker that runs.
interface WorkerScope {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<{ bytes: Uint8Array; type: string }>) => void): void;
}

const scope = self as unknown as WorkerScope;
scope.addEventListener('message', ({ data }) => scope.postMessage(new Blob([data.bytes as Uint8Array<ArrayBuffer>], { type: data.type })));
scope.postMessage('ready');
