// The parsing worker module through its message handler (Node has no Web
// Worker; the real worker runs in Chromium in tests/e2e): one response per
// request, in order, each with its own id, even when a batch fails as a whole.
import { describe, expect, it } from 'vitest';
import type { ParseRequest, ParseResponse } from '../../src/engine';
import { handleParseRequest } from '../../src/ingest/parse_requests';
import { parseFiles } from '../../src/ingest/parseFiles';

const encoder = new TextEncoder();
const k837 = 'ST*837*0001~CLM*P1*10~SE*3*0001~';
const buffer = (text: string) => encoder.encode(text).buffer as ArrayBuffer;

// The worker module, loaded with a stand-in for the worker's global scope.
const posted: ParseResponse[] = [];
const scope = {
  onmessage: null as ((event: MessageEvent) => void) | null,
  postMessage: (response: ParseResponse) => posted.push(response),
};
(globalThis as { self?: unknown }).self = scope;
await import('../../src/ingest/parse.worker');
const post = (request: unknown) => scope.onmessage!({ data: request } as MessageEvent);

describe('the parsing worker module', () => {
  it('answers two requests sent back to back, in order, each with its id', async () => {
    posted.length = 0;
    post({ id: 1, files: [{ name: 'a.837', buffer: buffer(k837) }, { name: 'b.txt', buffer: buffer('hello') }] });
    post({ id: 2, files: [{ name: 'c.837', buffer: buffer(k837) }] });
    await expect.poll(() => posted.length).toBe(2);
    expect(posted.map((r) => r.id)).toEqual([1, 2]);
    expect(posted[0]!.entries.map((e) => e.type)).toEqual(['837', 'error']);
    expect(posted[1]!.entries.map((e) => e.type)).toEqual(['837']);
    expect(Number.isInteger(posted[0]!.ms)).toBe(true);
    // One counter for the worker's life: the second request's file comes next.
    const id = (r: ParseResponse) => (r.entries[0]!.type === '837' ? Number(r.entries[0]!.file.id.slice(1)) : NaN);
    expect(id(posted[1]!)).toBe(id(posted[0]!) + 1);
  });

  it('answers a request whose batch fails with an error entry per file', async () => {
    posted.length = 0;
    const detached = buffer(k837);
    structuredClone(detached, { transfer: [detached] });
    post({ id: 7, files: [{ name: 'gone.837', buffer: detached }, { name: 'b.837', buffer: buffer(k837) }] });
    post({ id: 8, files: [{ name: 'c.837', buffer: buffer(k837) }] });
    await expect.poll(() => posted.length).toBe(2);
    expect(posted[0]!.id).toBe(7);
    expect(posted[0]!.entries).toHaveLength(2);
    for (const entry of posted[0]!.entries) {
      expect(entry).toMatchObject({ type: 'error', message: expect.stringMatching(/^Parse failed: /) });
    }
    expect(posted[0]!.entries.map((e) => (e.type === 'error' ? e.name : ''))).toEqual(['gone.837', 'b.837']);
    expect(posted[1]).toMatchObject({ id: 8, entries: [{ type: '837' }] });
  });

  it('answers what is not a request', async () => {
    expect(await handleParseRequest(null as unknown as ParseRequest)).toMatchObject({ id: -1, entries: [] });
    expect(await handleParseRequest({ id: 3 } as ParseRequest)).toMatchObject({ id: 3, entries: [] });
  });
});

describe('the in-process batch', () => {
  it('parses like the worker', async () => {
    const entries = await parseFiles([{ name: 'a.837', buffer: encoder.encode(k837) }]);
    expect(entries).toHaveLength(1);
    expect(entries[0]).toMatchObject({ type: '837', text: k837 });
  });
});
