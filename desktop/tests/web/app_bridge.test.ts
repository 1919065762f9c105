// The desktop bridge over a stand-in for the shell's IPC: incoming pulls (open
// files before watched ones, serial, skipping unreadable files), the watched
// folder, saving with a cleaned header, events, and the window's link rules.
import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  EXPORTS_IN_PIECES,
  INCOMING_RUN,
  NO_ANSWER,
  PIECES_IN_FLIGHT,
  READS_IN_FLIGHT,
  READ_STALL_MS,
  SAVE_PIECE,
  cleanHeaderName,
  desktopBridge,
  desktopMembers,
  filesOf,
  isReloadKey,
  linkTarget,
  osOf,
  isUnread,
  patchBridge,
  readAhead,
  type IncomingBatch,
} from '../../src/app/bridge';
import type { IncomingFile, QuorvaneIpc, SaveOutcome } from '../../src/app/ipc';
import { saveExport, saveInPiecesOf } from '../../src/app/save_export';
import { EngineError } from '../../src/engine/facade/errors';
import { downloadEob, type DocumentSource } from '../../src/views/queue/queue_downloads';
import { currentSaveFailures, dismissSaveFailure, saveFailureText } from '../../src/app/save_failures';

/** A number the shell's C++ source fixes and the page must agree with (a shift when the pattern has two). */
function shellConstant(file: string, pattern: RegExp): number {
  const source = readFileSync(new URL(`../../../src/${file}`, import.meta.url), 'utf8');
  const [, value, shift] = pattern.exec(source) ?? [];
  if (value === undefined) throw new Error(`${pattern} is not in ${file}`);
  return Number(value) * 2 ** Number(shift ?? 0);
}

const EXPORT_OUTCOME = 'quorvane://export-outcome';

/** A shell's event listeners: `emit` delivers an event with its payload. */
function eventListeners() {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  return {
    async listen(event: string, handler: (event: { event: string; payload: unknown }) => void) {
      await Promise.resolve();
      const set = listeners.get(event) ?? new Set();
      const entry = (payload: unknown) => handler({ event, payload });
      set.add(entry);
      listeners.set(event, set);
      return () => void set.delete(entry);
    },
    emit(event: string, payload: unknown = null) {
      for (const listener of listeners.get(event) ?? []) listener(payload);
    },
    count: (event: string) => listeners.get(event)?.size ?? 0,
  };
}

/** The shell's word, after its reply, that the save of this id ended as the user's answer made it. */
function endSave(events: ReturnType<typeof eventListeners>, id: string, outcome: SaveOutcome = 'saved', reason?: string) {
  setTimeout(() => events.emit(EXPORT_OUTCOME, { id, outcome, ...(reason === undefined ? {} : { reason }) }));
}

/** How a save dialog ends: written, cancelled, a write that failed with this text, or (null) not yet. */
type DialogAnswer = SaveOutcome | { failed: string } | null;

/** A fake shell: a queue, readable files, a watched folder, event listeners, and save dialogs answered with `answer`. */
function fakeShell() {
  const calls: string[] = [];
  const events = eventListeners();
  const shell = {
    queue: [] as IncomingFile[],
    files: new Map<string, string>(),
    folder: null as string | null,
    picked: null as string | null,
    /** How the next save dialogs end. */
    answer: 'saved' as DialogAnswer,
    /** The ids of the saves whose dialogs are open while `answer` is null. */
    atDialog: [] as string[],
    calls,
    emit: (event: string, payload?: unknown) => events.emit(event, payload),
    listenerCount: events.count,
  };
  const ipc: QuorvaneIpc = {
    async invoke(command, args, options) {
      calls.push(command);
      const a = (args ?? {}) as Record<string, unknown>;
      await Promise.resolve();
      switch (command) {
        case 'take_incoming': {
          const taken = shell.queue;
          shell.queue = [];
          return taken;
        }
        case 'read_incoming': {
          const text = shell.files.get(a.path as string);
          if (text === undefined) throw 'not allowed';
          shell.files.delete(a.path as string);
          return new TextEncoder().encode(text);
        }
        case 'watch_get':
          return shell.folder;
        case 'watch_set':
          if (a.path === '/missing') throw 'Choose an existing folder.';
          shell.folder = (a.path as string | null) || null;
          return shell.folder;
        case 'plugin:dialog|open':
          return shell.picked;
        case 'save_export': {
          calls.push(`${options?.headers?.['x-file-name']} ${new TextDecoder().decode(args as Uint8Array)}`);
          const id = options?.headers?.['x-export-id'] ?? '';
          const answer = shell.answer;
          if (answer === null) shell.atDialog.push(id);
          else if (typeof answer === 'string') endSave(events, id, answer);
          else endSave(events, id, 'failed', answer.failed);
          return null;
        }
        default:
          return null;
      }
    },
    listen: events.listen,
  };
  return { shell: Object.assign(shell, { ipc }), bridge: desktopMembers(ipc) };
}

const queue = (shell: ReturnType<typeof fakeShell>['shell'], ...records: [string, 'open' | 'watch', string | null][]) => {
  for (const [name, source, text] of records) {
    shell.queue.push({ path: `/in/${name}`, name, source });
    if (text !== null) shell.files.set(`/in/${name}`, text);
  }
};

/** Each batch's source and files, once all are read. */
function batchesOf(batches: IncomingBatch[]) {
  return Promise.all(
    batches.map(async (b) => [b.source, ...(await filesOf(b)).map((f) => `${f.name}=${new TextDecoder().decode(f.bytes)}`)]),
  );
}

/** Each file of a batch as "name=text", or "name: why" for one that could not be read. */
async function filesAndFailures(batch: IncomingBatch) {
  const files: string[] = [];
  for await (const run of batch.runs) {
    for (const f of run) files.push(isUnread(f) ? `${f.name}: ${f.error}` : `${f.name}=${new TextDecoder().decode(f.bytes)}`);
  }
  return files;
}

describe('incoming files', () => {
  it('delivers the open files first, then the watched ones, naming what cannot be read', async () => {
    const { shell, bridge } = fakeShell();
    queue(shell, ['w1.835', 'watch', 'A'], ['o1.837', 'open', 'B'], ['gone.835', 'watch', null], ['w2.999', 'watch', 'C']);
    const batches: IncomingBatch[] = [];
    const unsubscribe = bridge.onIncomingFiles!((b) => batches.push(b));
    await expect.poll(() => batches.length).toBe(2);
    expect(await Promise.all(batches.map(filesAndFailures))).toEqual([
      ['o1.837=B'],
      ['w1.835=A', 'gone.835: not allowed', 'w2.999=C'],
    ]);
    expect(batches.map((b) => b.names)).toEqual([['o1.837'], ['w1.835', 'gone.835', 'w2.999']]);
    // What was read, for the toast.
    expect(await Promise.all(batches.map((b) => b.read))).toEqual([['o1.837'], ['w1.835', 'w2.999']]);
    unsubscribe();
  });

  it('reads a path queued twice before the pull once, as the shell lists it once', async () => {
    const { shell, bridge } = fakeShell();
    queue(shell, ['a.835', 'open', 'A'], ['b.835', 'open', 'B'], ['a.835', 'open', null]);
    const batches: IncomingBatch[] = [];
    const unsubscribe = bridge.onIncomingFiles!((b) => batches.push(b));
    await expect.poll(() => batches.length).toBe(1);
    expect(await filesAndFailures(batches[0]!)).toEqual(['a.835=A', 'b.835=B']);
    expect(shell.calls.filter((c) => c === 'read_incoming')).toHaveLength(2);
    unsubscribe();
  });

  it('reads a few files side by side, delivers them in queue order and reports the reading', async () => {
    const { shell } = fakeShell();
    const names = Array.from({ length: 20 }, (_, i) => `f${i}.835`);
    queue(shell, ...names.map((n, i): [string, 'open', string | null] => [n, 'open', i === 3 ? null : n.toUpperCase()]));
    // Each read answers after a while of its own, later ones sooner.
    const fakeIpc = shell.ipc;
    let inFlight = 0;
    let most = 0;
    const slow: QuorvaneIpc = {
      invoke: async (command, args, options) => {
        if (command !== 'read_incoming') return fakeIpc.invoke(command, args, options);
        inFlight += 1;
        most = Math.max(most, inFlight);
        const at = Number(/f(\d+)/.exec((args as { path: string }).path)![1]);
        await new Promise((r) => setTimeout(r, 20 - at));
        inFlight -= 1;
        return fakeIpc.invoke(command, args, options);
      },
      listen: (event, handler) => fakeIpc.listen(event, handler),
    };
    const batches: IncomingBatch[] = [];
    const reading: [number, number][] = [];
    const unsubscribe = desktopMembers(slow).onIncomingFiles!((b) => batches.push(b), (done, total) => reading.push([done, total]));
    await expect.poll(() => batches.length).toBe(1);
    expect(await batchesOf(batches)).toEqual([['open', ...names.filter((_, i) => i !== 3).map((n) => `${n}=${n.toUpperCase()}`)]]);
    expect(most).toBe(READS_IN_FLIGHT);
    expect(reading.at(-1)).toEqual([20, 20]);
    expect(reading.every(([done, total], i) => total === 20 && done > (reading[i - 1]?.[0] ?? 0))).toBe(true);
    unsubscribe();
  });

  it('hands the files on in runs as they are read, the names at once', async () => {
    const { shell } = fakeShell();
    const count = 2 * INCOMING_RUN + 50;
    const names = Array.from({ length: count }, (_, i) => `f${i}.835`);
    queue(shell, ...names.map((n): [string, 'open', string] => [n, 'open', n]));
    // Each read takes a moment, as the shell's do.
    const slow: QuorvaneIpc = {
      invoke: async (command, args, options) => {
        if (command === 'read_incoming') await new Promise((r) => setTimeout(r, 1));
        return shell.ipc.invoke(command, args, options);
      },
      listen: (event, handler) => shell.ipc.listen(event, handler),
    };
    let unsubscribe = () => {};
    const batch = await new Promise<IncomingBatch>((delivered) => {
      unsubscribe = desktopMembers(slow).onIncomingFiles!(delivered);
    });
    expect(batch.names).toEqual(names);
    const runs: number[] = [];
    let readAtFirstRun = 0;
    for await (const run of batch.runs) {
      if (!runs.length) readAtFirstRun = shell.calls.filter((c) => c === 'read_incoming').length;
      runs.push(run.length);
    }
    expect(runs).toEqual([INCOMING_RUN, INCOMING_RUN, 50]);
    // The first run went on before the last file was read.
    expect(readAtFirstRun).toBeLessThan(count);
    unsubscribe();
  });

  it('reads the queue ahead of the first subscriber, who gets it with its reading before its own pull', async () => {
    const { shell } = fakeShell();
    queue(shell, ['a.835', 'open', 'A'], ['b.835', 'open', 'B']);
    const members = desktopMembers(shell.ipc, readAhead(shell.ipc));
    // The files are read before anyone subscribes.
    await expect.poll(() => shell.calls.filter((c) => c === 'read_incoming').length).toBe(2);
    queue(shell, ['c.835', 'watch', 'C']);
    const batches: IncomingBatch[] = [];
    const reading: [number, number][] = [];
    const unsubscribe = members.onIncomingFiles!((b) => batches.push(b), (done, total) => reading.push([done, total]));
    await expect.poll(() => batches.length).toBe(2);
    expect(await batchesOf(batches)).toEqual([
      ['open', 'a.835=A', 'b.835=B'],
      ['watch', 'c.835=C'],
    ]);
    expect(reading[0]).toEqual([2, 2]);
    // A later subscriber pulls for itself.
    const later: IncomingBatch[] = [];
    queue(shell, ['d.835', 'open', 'D']);
    const again = members.onIncomingFiles!((b) => later.push(b));
    await expect.poll(() => later.length).toBe(1);
    unsubscribe();
    again();
  });

  it('pulls once at once and once per event, one pull after another; unsubscribing stops queued pulls', async () => {
    const { shell, bridge } = fakeShell();
    queue(shell, ['a.835', 'open', 'A']);
    const batches: IncomingBatch[] = [];
    const unsubscribe = bridge.onIncomingFiles!((b) => batches.push(b));
    await expect.poll(() => shell.listenerCount('quorvane://incoming')).toBe(1);
    shell.emit('quorvane://incoming');
    shell.emit('quorvane://incoming');
    await expect.poll(() => shell.calls.filter((c) => c === 'take_incoming').length).toBe(3);
    expect(batches).toHaveLength(1);
    // The reads of one pull finish before the next pull takes the queue.
    expect(shell.calls.slice(0, 3)).toEqual(['take_incoming', 'read_incoming', 'take_incoming']);

    unsubscribe();
    queue(shell, ['late.835', 'open', 'L']);
    shell.emit('quorvane://incoming');
    await new Promise((r) => setTimeout(r, 10));
    expect(shell.listenerCount('quorvane://incoming')).toBe(0);
    expect(batches).toHaveLength(1);
  });

  describe('on the test clock', () => {
    afterEach(() => void vi.useRealTimers());

    it('gives up a read whose reply never comes once no read moved for a while, never one still arriving', async () => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
      const { shell } = fakeShell();
      queue(shell, ['lost.835', 'open', 'L'], ['slow.835', 'open', 'S'], ['a.835', 'open', 'A']);
      const PIECE_MS = READ_STALL_MS / 2;
      const PIECES = 10;
      let slowDone = false;
      // The shell's reply to lost.835 never comes; slow.835 comes in pieces, a
      // piece every half of the bound, for five times the bound.
      const faulty: QuorvaneIpc = {
        invoke: async (command, args, options) => {
          const path = (args as { path?: string }).path;
          if (command === 'read_incoming' && path === '/in/lost.835') return new Promise(() => {});
          if (command === 'read_incoming' && path === '/in/slow.835') {
            for (let piece = 0; piece < PIECES; piece++) {
              await new Promise((r) => setTimeout(r, PIECE_MS));
              options?.onProgress?.();
            }
            slowDone = true;
          }
          return shell.ipc.invoke(command, args, options);
        },
        listen: (event, handler) => shell.ipc.listen(event, handler),
      };
      const batches: IncomingBatch[] = [];
      const unsubscribe = desktopMembers(faulty).onIncomingFiles!((b) => batches.push(b));
      await vi.advanceTimersByTimeAsync(0);
      expect(batches).toHaveLength(1);
      let read: string[] | null = null;
      void batches[0]!.read.then((names) => (read = names));

      // While slow.835 arrives, nothing is given up.
      await vi.advanceTimersByTimeAsync(PIECES * PIECE_MS);
      expect(slowDone).toBe(true);
      expect(read).toBeNull();
      // After the last sign of progress, a whole bound of silence gives up lost.835.
      await vi.advanceTimersByTimeAsync(READ_STALL_MS - 1);
      expect(read).toBeNull();
      await vi.advanceTimersByTimeAsync(1);
      expect(read).toEqual(['slow.835', 'a.835']);
      expect(await filesAndFailures(batches[0]!)).toEqual([`lost.835: ${NO_ANSWER}`, 'slow.835=S', 'a.835=A']);

      // The next pull is not held by the lost reply.
      queue(shell, ['later.835', 'watch', 'B']);
      shell.emit('quorvane://incoming');
      await vi.advanceTimersByTimeAsync(0);
      expect(batches).toHaveLength(2);
      expect(await batches[1]!.read).toEqual(['later.835']);
      unsubscribe();
    });
  });

  it('goes on after a failed pull', async () => {
    const { shell, bridge } = fakeShell();
    const original = shell.queue;
    Object.defineProperty(shell, 'queue', {
      get: () => {
        throw new Error('take failed');
      },
      set: () => {},
      configurable: true,
    });
    const batches: IncomingBatch[] = [];
    bridge.onIncomingFiles!((b) => batches.push(b));
    await expect.poll(() => shell.calls.length).toBe(1);
    Object.defineProperty(shell, 'queue', { value: original, writable: true, configurable: true });
    queue(shell, ['b.835', 'watch', 'B']);
    await expect.poll(() => shell.listenerCount('quorvane://incoming')).toBe(1);
    shell.emit('quorvane://incoming');
    await expect.poll(() => batches.length).toBe(1);
  });
});

describe('the watched folder and saving', () => {
  it('chooses, keeps the old folder when the dialog is cancelled, stops, and passes refusals on', async () => {
    const { shell, bridge } = fakeShell();
    const watch = bridge.watch!;
    expect(await watch.get()).toBeNull();
    shell.picked = '/eras';
    expect(await watch.choose()).toBe('/eras');
    shell.picked = null;
    expect(await watch.choose()).toBe('/eras');
    shell.picked = '/missing';
    await expect(watch.choose()).rejects.toBe('Choose an existing folder.');
    await watch.stop();
    expect(await watch.get()).toBeNull();
  });

  it('sends the bytes with the name cleaned for the header', async () => {
    const { shell, bridge } = fakeShell();
    expect(await bridge.saveFile!('Report: Q1/2026 é.pdf', new TextEncoder().encode('%PDF'))).toBe('saved');
    expect(shell.calls).toContain('Report_ Q1_2026 _.pdf %PDF');
    expect(cleanHeaderName('quorvane_2024-01-01_redacted.xlsx')).toBe('quorvane_2024-01-01_redacted.xlsx');
    expect(cleanHeaderName('a😀b')).toBe('a__b');
  });

  it('sends a large save in pieces, a few at a time, then the save naming them', async () => {
    const saved = new Map<string, Map<number, Uint8Array>>();
    const sent: string[] = [];
    let inFlight = 0;
    let most = 0;
    let failAt: number | null = null;
    const events = eventListeners();
    const ipc: QuorvaneIpc = {
      async invoke(command, args, options) {
        const h = options?.headers ?? {};
        if (command === 'save_export_part') {
          inFlight += 1;
          most = Math.max(most, inFlight);
          // Later pieces answer sooner.
          await new Promise((r) => setTimeout(r, 10 - (Number(h['x-piece-offset']) / SAVE_PIECE) % 10));
          inFlight -= 1;
          if (Number(h['x-piece-offset']) === failAt) throw 'the shell failed';
          const pieces = saved.get(h['x-export-id']!) ?? new Map();
          pieces.set(Number(h['x-piece-offset']), (args as Uint8Array).slice());
          saved.set(h['x-export-id']!, pieces);
          return null;
        }
        sent.push(`${command} ${h['x-file-name']} ${h['x-export-size']} ${(args as Uint8Array).byteLength}`);
        const pieces = [...(saved.get(h['x-export-id']!) ?? [])].sort(([a], [b]) => a - b);
        expect(pieces.every(([offset, bytes]) => bytes.byteLength <= SAVE_PIECE && offset % SAVE_PIECE === 0)).toBe(true);
        const whole = new Uint8Array(pieces.reduce((n, [, b]) => n + b.byteLength, 0));
        for (const [offset, bytes] of pieces) whole.set(bytes, offset);
        saved.set('whole', new Map([[0, whole]]));
        endSave(events, h['x-export-id']!);
        return null;
      },
      listen: events.listen,
    };
    const bridge = desktopMembers(ipc);
    const bytes = new Uint8Array((PIECES_IN_FLIGHT + 2) * SAVE_PIECE + 5).map((_, i) => (i * 7) % 251);
    expect(await bridge.saveFile!('lines 2026.csv', bytes.subarray(5))).toBe('saved');
    expect(sent).toEqual([`save_export lines 2026.csv ${bytes.byteLength - 5} 0`]);
    expect(Buffer.from(saved.get('whole')!.get(0)!).equals(bytes.subarray(5))).toBe(true);
    expect(most).toBe(PIECES_IN_FLIGHT);

    // A piece the shell refuses fails the save, which is then never asked for.
    failAt = 3 * SAVE_PIECE;
    await expect(bridge.saveFile!('again.csv', bytes)).rejects.toBe('the shell failed');
    expect(sent).toHaveLength(1);
    // A small one goes whole.
    failAt = null;
    await bridge.saveFile!('small.csv', bytes.subarray(0, SAVE_PIECE));
    expect(sent[1]).toBe(`save_export small.csv undefined ${SAVE_PIECE}`);
  });

  it('sends the pieces of no more exports at once than the shell keeps; the others wait their turn', async () => {
    // The shell's rules: it keeps the pieces of so many unfinished exports (a
    // new one drops the one pieced least recently) and takes no larger piece.
    const keeps = shellConstant('incoming/export_saving.h', /MAX_OPEN_EXPORTS = (\d+);/);
    const largest = shellConstant('lib/ipc_protocol.h', /MAX_EXPORT_PIECE = std::size_t\{(\d+)\} << (\d+);/);
    expect([EXPORTS_IN_PIECES, SAVE_PIECE]).toEqual([keeps, largest]);
    const open = new Map<string, { last: number; bytes: number }>();
    let tick = 0;
    let most = 0;
    const saved: string[] = [];
    // 'next': the next export that opens has its pieces refused.
    let refuse: string | null = null;
    // The saves the shell took, whose dialogs the user has not answered yet.
    const atDialog: string[] = [];
    const events = eventListeners();
    const ipc: QuorvaneIpc = {
      async invoke(command, args, options) {
        const h = options?.headers ?? {};
        const id = h['x-export-id']!;
        await new Promise((r) => setTimeout(r, 1));
        if (command === 'save_export_part') {
          if ((args as Uint8Array).byteLength > largest) throw 'a piece of the export is larger than 2 MiB';
          if (!open.has(id) && refuse === 'next') refuse = id;
          if (id === refuse) throw 'refused';
          if (!open.has(id) && open.size >= keeps) {
            open.delete([...open].sort(([, a], [, b]) => a.last - b.last)[0]![0]);
          }
          const entry = open.get(id) ?? { last: 0, bytes: 0 };
          open.set(id, { last: ++tick, bytes: entry.bytes + (args as Uint8Array).byteLength });
          most = Math.max(most, open.size);
          return null;
        }
        const entry = open.get(id);
        open.delete(id);
        if (entry?.bytes !== Number(h['x-export-size'])) throw "the export's pieces did not all arrive";
        saved.push(h['x-file-name']!);
        atDialog.push(id);
        return null;
      },
      listen: events.listen,
    };
    const answerDialogs = () => {
      for (const id of atDialog.splice(0)) endSave(events, id);
    };
    const bridge = desktopMembers(ipc);
    const large = new Uint8Array(2 * SAVE_PIECE + 1);
    const names = Array.from({ length: 6 }, (_, i) => `export${i}.xlsx`);
    const ends = Promise.all(names.map((name) => bridge.saveFile!(name, large)));
    // An export waiting for the user at its save dialog holds no turn: all
    // reach their dialogs before any is answered.
    await expect.poll(() => saved.length).toBe(names.length);
    answerDialogs();
    expect(await ends).toEqual(names.map(() => 'saved'));
    expect(saved.sort()).toEqual(names);
    expect(most).toBe(keeps);

    // A save whose piece is refused, and one given up before its end, pass
    // their turns on; a piece added larger than the shell takes goes in parts.
    refuse = 'next';
    const refused = bridge.saveFile!('refused.csv', large);
    const givenUp = bridge.saveInPieces!('given-up.csv');
    givenUp.add(large);
    const waiting = Array.from({ length: keeps }, (_, i) => bridge.saveInPieces!(`later${i}.csv`));
    for (const save of waiting) save.add(new Uint8Array(5 * SAVE_PIECE));
    await expect(refused).rejects.toBe('refused');
    givenUp.abandon();
    const laterEnds = Promise.all(waiting.map((save) => save.done(5 * SAVE_PIECE)));
    await expect.poll(() => saved.length).toBe(names.length + keeps);
    answerDialogs();
    await laterEnds;
    expect(saved.slice(names.length).sort()).toEqual(waiting.map((_, i) => `later${i}.csv`));
  });

  it('tells an export that did not reach the shell until the same file is saved', async () => {
    let refusal: string | null = "the export's pieces did not all arrive";
    patchBridge({
      saveFile: async () => {
        if (refusal) throw refusal;
        return 'saved';
      },
      saveInPieces: () => ({
        add() {},
        done: async () => {
          throw new Error('The export was refused.');
        },
        abandon() {},
      }),
    });
    try {
      saveExport('a.xlsx', 'x', 'application/octet-stream');
      saveExport('b.pdf', 'y', 'application/pdf');
      // A save in pieces ends without failing; its failure is told the same way.
      await saveInPiecesOf('linesCsv', { masked: false })!.done(1);
      const lines = `quorvane_lines_${new Date().toISOString().slice(0, 10)}.csv`;
      await expect.poll(() => currentSaveFailures().map(saveFailureText).sort()).toEqual([
        "a.xlsx was not saved: the export's pieces did not all arrive.",
        "b.pdf was not saved: the export's pieces did not all arrive.",
        `${lines} was not saved: The export was refused.`,
      ]);
      refusal = null;
      saveExport('a.xlsx', 'x', 'application/octet-stream');
      await expect.poll(() => currentSaveFailures().map((f) => f.fileName).sort()).toEqual(['b.pdf', lines]);
      dismissSaveFailure('b.pdf');
      expect(currentSaveFailures().map((f) => f.fileName)).toEqual([lines]);
    } finally {
      delete desktopBridge.saveFile;
      delete desktopBridge.saveInPieces;
    }
  });

  it('answers how a save ended once the dialog was answered; a failed write stays listed until the file is saved', async () => {
    const { shell, bridge } = fakeShell();
    patchBridge({ saveFile: bridge.saveFile });
    const listed = () => currentSaveFailures().filter((f) => f.fileName === 'b.csv').map(saveFailureText);
    try {
      // Nothing is answered while the dialog is open, nor by the end of another save.
      shell.answer = null;
      let ended: SaveOutcome | undefined;
      const saving = saveExport('b.csv', 'x', 'text/csv').then((outcome) => (ended = outcome));
      await expect.poll(() => shell.atDialog).toHaveLength(1);
      shell.emit(EXPORT_OUTCOME, { id: 'another-save', outcome: 'saved' });
      await new Promise((settled) => setTimeout(settled));
      expect(ended).toBeUndefined();
      shell.emit(EXPORT_OUTCOME, { id: shell.atDialog[0], outcome: 'cancelled' });
      expect(await saving).toBe('cancelled');
      expect(listed()).toEqual([]);

      const permission = 'Could not save file: Permission denied (os error 13)';
      const steps: [DialogAnswer, SaveOutcome, string[]][] = [
        [{ failed: permission }, 'failed', [`b.csv was not saved: ${permission}.`]],
        // Cancelled again: the file is still not saved.
        ['cancelled', 'cancelled', [`b.csv was not saved: ${permission}.`]],
        ['saved', 'saved', []],
      ];
      for (const [answer, outcome, lines] of steps) {
        shell.answer = answer;
        expect(await saveExport('b.csv', 'x', 'text/csv')).toBe(outcome);
        expect(listed()).toEqual(lines);
      }
    } finally {
      delete desktopBridge.saveFile;
    }
  });

  it("tells a queue item's extract the engine could not write, and stays quiet when its claim is not among the files", async () => {
    const saved: string[] = [];
    patchBridge({
      saveFile: async (name) => {
        saved.push(name);
        return 'saved';
      },
    });
    const failing = (error: Error): DocumentSource => ({
      engine: { exportClaimEobPdf: () => Promise.reject(error) } as unknown as DocumentSource['engine'],
      remits: [1],
      analysis: 2,
      masked: false,
      workspace: { name: 'Practice', tin: '' },
    });
    try {
      await downloadEob(failing(new EngineError('ArgumentError', 'no claim r1:t1:c9 among the files')), { claimId: 'r1:t1:c9', pcn: 'GONE' });
      await downloadEob(failing(new EngineError('Error', 'out of memory')), { claimId: 'r1:t1:c1', pcn: 'PCN1' });
      const extracts = currentSaveFailures().filter((f) => f.fileName.startsWith('quorvane_eob_'));
      expect(extracts.map(saveFailureText)).toEqual(['quorvane_eob_PCN1.pdf was not saved: out of memory.']);
      expect(saved).toEqual([]);
    } finally {
      dismissSaveFailure('quorvane_eob_PCN1.pdf');
      delete desktopBridge.saveFile;
    }
  });

  it('hears the menu asking for the sample data until unsubscribed', async () => {
    const { shell, bridge } = fakeShell();
    let heard = 0;
    const unsubscribe = bridge.onLoadDemo!(() => heard++);
    await expect.poll(() => shell.listenerCount('quorvane://load-demo')).toBe(1);
    shell.emit('quorvane://load-demo');
    unsubscribe();
    await expect.poll(() => shell.listenerCount('quorvane://load-demo')).toBe(0);
    shell.emit('quorvane://load-demo');
    expect(heard).toBe(1);
  });
});

describe('the window rules', () => {
  it.each([
    [{ href: '#top', download: false }, 'default'],
    [{ href: 'blob:x', download: false }, 'default'],
    [{ href: 'data:text/plain,a', download: false }, 'default'],
    [{ href: 'https://example.org/a', download: true }, 'default'],
    [{ href: '/', download: false }, null],
    [{ href: '', download: false }, null],
    [{ href: '/pricing', download: false }, 'https://app.quorvane.com/pricing'],
    [{ href: 'https://quorvane.com/download', download: false }, 'https://quorvane.com/download'],
    [{ href: 'mailto:help@quorvane.com', download: false }, null],
    [{ href: 'docs/a', download: false }, null],
  ])('sends a link %o to %s', (link, target) => {
    expect(linkTarget(link)).toBe(target);
  });

  it('tells the reload keys and the system', () => {
    expect(isReloadKey({ key: 'F5', ctrlKey: false, metaKey: false })).toBe(true);
    expect(isReloadKey({ key: 'R', ctrlKey: true, metaKey: false })).toBe(true);
    expect(isReloadKey({ key: 'r', ctrlKey: false, metaKey: true })).toBe(true);
    expect(isReloadKey({ key: 'r', ctrlKey: false, metaKey: false })).toBe(false);
    expect(osOf('Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)')).toBe('macos');
    expect(osOf('Mozilla/5.0 (Windows NT 10.0)')).toBe('windows');
    expect(osOf('Mozilla/5.0 (X11; Linux x86_64)')).toBe('linux');
  });
});
