// The one object through which the page reaches the desktop shell. It starts in
// its plain form (a browser page: no native members); `installDesktopBridge`
// adds the desktop members when the shell's IPC is present, together with the
// page-wide rules of the native window (links open in the system's browser, no
// context menu or reload keys, the root element marked with the system).
import {
  EXPORT_ID_HEADER,
  EXPORT_SIZE_HEADER,
  FILE_NAME_HEADER,
  IPC_EVENTS,
  PIECE_OFFSET_HEADER,
  SAVE_EXPORT,
  SAVE_EXPORT_PART,
  invoke,
  invokeWith,
  ipcErrorText,
  type ExportOutcome,
  type IncomingFile,
  type QuorvaneIpc,
  type SaveOutcome,
} from './ipc';
import { appOrigin } from './site';

/** A file the shell handed over: its name, the bytes read, and the path by which the shell lets the page read it again. */
export interface IncomingBytes {
  name: string;
  bytes: Uint8Array<ArrayBuffer>;
  path?: string;
}

/** A file the shell handed over that could not be read: its name and why (the shell's error text). */
export interface UnreadIncoming {
  name: string;
  error: string;
}

export const isUnread = (file: object): file is UnreadIncoming => 'error' in file;

/**
 * One source's files from one pull, delivered as their reading starts: their
 * names at once, their bytes as they are read, in runs in queue order, so that
 * the engine parses a run while the next is read.
 */
export interface IncomingBatch {
  source: IncomingFile['source'];
  /** The queued files' names, in queue order. */
  names: string[];
  /** The files, in runs of up to `INCOMING_RUN` in queue order; a file that could not be read comes as its name and why. */
  runs: AsyncIterable<(IncomingBytes | UnreadIncoming)[]>;
  /** The names of the files read, in queue order, once the batch's reading is over. */
  read: Promise<string[]>;
}

/** Every file of a batch that was read, once all are. */
export async function filesOf(batch: Pick<IncomingBatch, 'runs'>): Promise<IncomingBytes[]> {
  const files: IncomingBytes[] = [];
  for await (const run of batch.runs) for (const file of run) if (!isUnread(file)) files.push(file);
  return files;
}

/** Files of a pull read so far, of all it took (reported at most every 50 ms, and when the last is read). */
export type ReadingProgress = (done: number, total: number) => void;

export interface WatchBridge {
  /** The watched folder, or null. */
  get(): Promise<string | null>;
  /** Opens the folder dialog; the folder watched afterwards (the old one when cancelled). */
  choose(): Promise<string | null>;
  stop(): Promise<void>;
}

/** How a save the shell took ended without failing: written, or cancelled in its save dialog. */
export type SaveEnd = Extract<SaveOutcome, 'saved' | 'cancelled'>;

/** A save made of pieces added in order while they are written. */
export interface SaveInPieces<End extends SaveOutcome = SaveEnd> {
  add(piece: Uint8Array): void;
  /**
   * Completes once all `size` bytes reached the shell and the save dialog was
   * answered and the file written: with how the save ended.
   */
  done(size: number): Promise<End>;
  /** Gives the save up (what it was written from failed): nothing more is sent, and its turn passes on. */
  abandon(): void;
}

export interface DesktopBridge {
  kind: 'web' | 'desktop';
  /** Subscribes to the shell's incoming files (and, optionally, their reading); returns the unsubscribe function. */
  onIncomingFiles?: (callback: (batch: IncomingBatch) => void, onReading?: ReadingProgress) => () => void;
  watch?: WatchBridge;
  /**
   * Completes once the user answered the save dialog and the file was
   * written ('saved') or the dialog was cancelled ('cancelled'); rejects with
   * why when the shell did not take the bytes or could not write them.
   */
  saveFile?: (fileName: string, bytes: Uint8Array) => Promise<SaveEnd>;
  /** The same for bytes that arrive in pieces: each goes on to the shell as it is added. */
  saveInPieces?: (fileName: string) => SaveInPieces;
  openFiles?: () => Promise<void>;
  importFolder?: () => Promise<void>;
  /** Reads again a file the shell handed over and the page read (by its path); fails with the shell's text. */
  readAgain?: (path: string) => Promise<Uint8Array<ArrayBuffer>>;
  /** Subscribes to the menu's "Load Sample Data"; returns the unsubscribe function. */
  onLoadDemo?: (callback: () => void) => () => void;
}

export const desktopBridge: DesktopBridge = { kind: 'web' };

export function patchBridge(members: Partial<DesktopBridge>): void {
  Object.assign(desktopBridge, members);
}

export const isDesktop = (): boolean => desktopBridge.kind === 'desktop';

export const WATCH_DIALOG_TITLE = 'Choose the folder where your clearinghouse saves ERA / 277CA / 999 files';

/** The name as the `x-file-name` header carries it: anything but A-Z a-z 0-9 . _ space - becomes "_". */
export function cleanHeaderName(name: string): string {
  return name.replace(/[^A-Za-z0-9._ -]/g, '_');
}

// Reads of one pull in flight at once. WebKit hands a custom scheme's answer
// to the page 8 KiB at a time, so one file after another leaves the shell and
// the page waiting on each other; a few side by side keep both busy (in the
// real window, 500 files of 54 MB: 920 ms one at a time, about 400 ms eight at
// a time).
export const READS_IN_FLIGHT = 8;

const READING_INTERVAL_MS = 50;

/**
 * How long the reads of a pull may all go without a sign of progress (a reply
 * beginning, a piece of one arriving, a read ending) before those still
 * waiting are given up, so that a reply the shell never sends cannot hold this
 * pull, and every pull after it, for good. The shell serves one request at a
 * time and reads a whole file (up to 200 MiB) before its reply begins: the
 * bound leaves room for the slowest such read on a busy machine, and a read
 * whose reply keeps arriving, however slowly, is never given up.
 */
export const READ_STALL_MS = 60_000;

/** Why a read that was given up failed, as its file's error line says it. */
export const NO_ANSWER = 'No answer came while this file was being read. Open it again.';

// Files of a run handed on together: the engine parses one run while the
// reads of the next go on.
export const INCOMING_RUN = 100;

/**
 * Reads of files by `command`: each read waiting for the shell is given up
 * (failing with NO_ANSWER) once none of them showed progress for READ_STALL_MS.
 */
function stallBoundReads(ipc: QuorvaneIpc, command: 'read_incoming' | 'reread_incoming') {
  // The reads waiting for the shell, each with the way to give it up, and a
  // watch over them that gives them all up once none moved for READ_STALL_MS.
  const waiting = new Set<() => void>();
  let moved = 0;
  let watch: ReturnType<typeof setTimeout> | undefined;
  const progress = () => {
    moved = performance.now();
  };
  const check = () => {
    const idle = performance.now() - moved;
    if (idle < READ_STALL_MS) watch = setTimeout(check, READ_STALL_MS - idle);
    else for (const giveUp of [...waiting]) giveUp();
  };
  const readOne = (path: string) =>
    new Promise<Uint8Array<ArrayBuffer>>((resolve, reject) => {
      const abort = new AbortController();
      let settled = false;
      const settle = () => {
        if (settled) return;
        settled = true;
        waiting.delete(giveUp);
        progress();
        if (!waiting.size) clearTimeout(watch);
      };
      const giveUp = () => {
        settle();
        abort.abort();
        reject(NO_ANSWER);
      };
      if (!waiting.size) {
        progress();
        watch = setTimeout(check, READ_STALL_MS);
      }
      waiting.add(giveUp);
      invokeWith(ipc, command, { path }, { signal: abort.signal, onProgress: progress }).then(
        (bytes) => {
          settle();
          resolve(bytes as Uint8Array<ArrayBuffer>);
        },
        (error: unknown) => {
          settle();
          reject(error);
        },
      );
    });
  return readOne;
}

/**
 * Reads the queued files, a few side by side, from now on; `runs` gives them
 * in runs in queue order as each run is read, `done` resolves once all are
 * read or given up, with whether each was read.
 */
function readInRuns(ipc: QuorvaneIpc, queued: readonly IncomingFile[], report: () => void) {
  // undefined: not read yet; null: handed on.
  const read: (IncomingBytes | UnreadIncoming | null | undefined)[] = new Array(queued.length);
  const wasRead: boolean[] = new Array(queued.length).fill(false);
  let wake: (() => void) | null = null;
  let next = 0;

  const readOne = stallBoundReads(ipc, 'read_incoming');

  const reader = async () => {
    while (next < queued.length) {
      const at = next++;
      const { path, name } = queued[at]!;
      try {
        read[at] = { name, path, bytes: await readOne(path) };
        wasRead[at] = true;
      } catch (error) {
        // Read once only (the shell allows one read a queuing): the file is told, not tried again.
        read[at] = { name, error: ipcErrorText(error) };
      }
      report();
      const waking = wake;
      wake = null;
      waking?.();
    }
  };
  const done = Promise.all(Array.from({ length: Math.min(READS_IN_FLIGHT, queued.length) }, reader)).then(() => wasRead);
  async function* runs(): AsyncGenerator<(IncomingBytes | UnreadIncoming)[]> {
    for (let start = 0; start < queued.length; start += INCOMING_RUN) {
      const end = Math.min(queued.length, start + INCOMING_RUN);
      while (read.slice(start, end).includes(undefined)) await new Promise<void>((woken) => (wake = woken));
      const files = read.slice(start, end).filter((file) => file !== null && file !== undefined);
      // The bytes go on with the run; nothing here holds them any more.
      read.fill(null, start, end);
      if (files.length) yield files;
    }
  }
  return { runs: runs(), done };
}

// A save larger than this goes to the shell in pieces of this size, a few at
// a time. The page's thread copies a request's body whole as it sends it, and
// WebKit hands several small bodies over side by side much faster than one
// large one (180 MB in the real window: about 2 s, 0.3-1.2 s of it holding
// the page's thread, as one body; 0.4 s in pieces of 2 MiB, eight at a time,
// the page's thread never held over 30 ms). An export the engine hands on in
// pieces goes to the shell while it is written.
export const SAVE_PIECE = 2 << 20;
export const PIECES_IN_FLIGHT = 8;
// The shell keeps the pieces of this many unfinished exports (a further one
// would push out the one that went quiet longest): the page sends the pieces
// of no more exports at once, and a further export waits its turn.
export const EXPORTS_IN_PIECES = 4;

/**
 * The shell's word on how each save ended: it takes a save's bytes and replies
 * at once (so an export waiting at its save dialog holds no turn), and tells
 * the end later through `quorvane://export-outcome`, naming the save by the id
 * the page gave it. The page listens from its first save on.
 */
function saveOutcomes(ipc: QuorvaneIpc) {
  const waiting = new Map<string, { resolve(end: SaveEnd): void; reject(why: string): void }>();
  let listening: Promise<unknown> | null = null;
  const hear = (payload: unknown) => {
    const { id, outcome, reason } = (payload ?? {}) as Partial<ExportOutcome>;
    const waiter = id === undefined ? undefined : waiting.get(id);
    if (id === undefined || !waiter) return;
    waiting.delete(id);
    if (outcome === 'saved' || outcome === 'cancelled') waiter.resolve(outcome);
    else waiter.reject(reason || 'the file could not be written');
  };
  return {
    /** Resolves once the page hears the outcomes (at once after the first time). */
    listening(): Promise<unknown> {
      listening ??= ipc.listen(IPC_EVENTS.exportOutcome, ({ payload }) => hear(payload)).catch((error: unknown) => {
        listening = null;
        throw error;
      });
      return listening;
    },
    /** The end of the save of this id, heard from now on. */
    expect(id: string): Promise<SaveEnd> {
      const ended = new Promise<SaveEnd>((resolve, reject) => waiting.set(id, { resolve, reject }));
      // Its failure is handled by whoever awaits it, which may be after it arrived.
      ended.catch(() => {});
      return ended;
    },
    /** The save of this id never reached the dialog: nothing is to be heard of it. */
    forget(id: string): void {
      waiting.delete(id);
    },
  };
}

type SaveOutcomes = ReturnType<typeof saveOutcomes>;

/**
 * Asks the shell for the save of `id`: resolves once the shell took it (a
 * refusal rejects with the shell's text), with the save's end to wait for.
 */
async function askToSave(
  ipc: QuorvaneIpc,
  outcomes: SaveOutcomes,
  id: string,
  body: Uint8Array,
  headers: Record<string, string>,
): Promise<{ ended: Promise<SaveEnd> }> {
  await outcomes.listening();
  const ended = outcomes.expect(id);
  try {
    await ipc.invoke(SAVE_EXPORT, body, { headers: { ...headers, [EXPORT_ID_HEADER]: id } });
  } catch (error) {
    outcomes.forget(id);
    throw error;
  }
  return { ended };
}

interface Turn {
  /** Resolves when the turn comes. */
  ready: Promise<void>;
  /** Ends the turn, or leaves the line before it came; the next in line goes on. */
  release(): void;
}

/** Turns handed out in the order asked for, at most `count` at a time. */
function turnsOf(count: number): () => Turn {
  let free = count;
  const line: (() => void)[] = [];
  return () => {
    let state: 'waiting' | 'going' | 'over' = 'waiting';
    let go!: () => void;
    const ready = new Promise<void>((resolve) => {
      go = () => {
        state = 'going';
        resolve();
      };
    });
    if (free > 0) {
      free -= 1;
      go();
    } else line.push(go);
    return {
      ready,
      release() {
        if (state === 'waiting') line.splice(line.indexOf(go), 1);
        else if (state === 'going') {
          const next = line.shift();
          if (next) next();
          else free += 1;
        }
        state = 'over';
      },
    };
  };
}

/**
 * A save whose pieces go to the shell as they are added, in order, up to
 * `PIECES_IN_FLIGHT` at once and none larger than `SAVE_PIECE`, once the save's
 * turn among the exports sent in pieces has come; `done` waits for the pieces
 * of the whole size, then asks for the save that names them (a refused piece
 * rejects it), ends the turn once the shell took the save, and then waits for
 * the save's end.
 */
function piecesToShell(ipc: QuorvaneIpc, outcomes: SaveOutcomes, fileName: string, turn: Turn): SaveInPieces {
  const id = crypto.randomUUID();
  const waiting: [number, Uint8Array][] = [];
  let added = 0;
  let inFlight = 0;
  let going = false;
  let failure: { error: unknown } | null = null;
  let wake: (() => void) | null = null;
  const nudge = () => {
    const woken = wake;
    wake = null;
    woken?.();
  };
  void turn.ready.then(() => {
    going = true;
    send();
    nudge();
  });
  const send = () => {
    while (going && inFlight < PIECES_IN_FLIGHT && waiting.length && !failure) {
      const [offset, piece] = waiting.shift()!;
      inFlight += 1;
      const headers = { [EXPORT_ID_HEADER]: id, [PIECE_OFFSET_HEADER]: String(offset) };
      ipc
        .invoke(SAVE_EXPORT_PART, piece, { headers })
        .catch((error: unknown) => void (failure ??= { error }))
        .finally(() => {
          inFlight -= 1;
          send();
          nudge();
        });
    }
  };
  return {
    add(piece) {
      // The shell takes no piece larger than the page sends.
      for (let at = 0; at < piece.byteLength; at += SAVE_PIECE) {
        const part = piece.subarray(at, at + SAVE_PIECE);
        waiting.push([added, part]);
        added += part.byteLength;
      }
      send();
      nudge();
    },
    async done(size) {
      let taken: { ended: Promise<SaveEnd> };
      try {
        while (!failure && (!going || added < size || waiting.length || inFlight)) {
          await new Promise<void>((woken) => (wake = woken));
        }
        if (failure) throw failure.error;
        const headers = { [FILE_NAME_HEADER]: cleanHeaderName(fileName), [EXPORT_SIZE_HEADER]: String(size) };
        taken = await askToSave(ipc, outcomes, id, new Uint8Array(0), headers);
      } finally {
        // The shell no longer holds the pieces: the next export may send its own.
        turn.release();
      }
      return taken.ended;
    },
    abandon() {
      failure ??= { error: new Error('the export was given up') };
      waiting.length = 0;
      turn.release();
      nudge();
    },
  };
}

/** Hands a save's bytes to the shell, as one body or in pieces, and waits for its end. */
async function saveToShell(
  ipc: QuorvaneIpc,
  outcomes: SaveOutcomes,
  fileName: string,
  bytes: Uint8Array,
  turn: () => Turn,
): Promise<SaveEnd> {
  if (bytes.byteLength <= SAVE_PIECE) {
    const { ended } = await askToSave(ipc, outcomes, crypto.randomUUID(), bytes, { [FILE_NAME_HEADER]: cleanHeaderName(fileName) });
    return ended;
  }
  const save = piecesToShell(ipc, outcomes, fileName, turn());
  save.add(bytes);
  return save.done(bytes.byteLength);
}

/**
 * One pull of the shell's queue: the `open` files first, then the `watch` files,
 * each source delivered as one batch in queue order as its reading starts (its
 * files follow in runs); a file that cannot be read, or whose read is given up
 * for want of an answer, comes as its name and why. A few reads run side by
 * side. The bytes stay as they came (no `File`: WebKit would copy each one out
 * to its network process and back).
 */
export async function pullIncoming(
  ipc: QuorvaneIpc,
  deliver: (batch: IncomingBatch) => void,
  onReading?: ReadingProgress,
): Promise<void> {
  // A path queued twice before this pull is listed once by the shell, so it
  // is read once: its later records are left out, as they could not be read.
  const seen = new Set<string>();
  const records = (await invoke(ipc, 'take_incoming')).filter((r) => !seen.has(r.path) && Boolean(seen.add(r.path)));
  if (!records.length) return;
  const total = records.filter((r) => r.source === 'open' || r.source === 'watch').length;
  let done = 0;
  let reported = -Infinity;
  const report = () => {
    done += 1;
    const now = performance.now();
    if (onReading && (done === total || now - reported >= READING_INTERVAL_MS)) {
      reported = now;
      onReading(done, total);
    }
  };
  for (const source of ['open', 'watch'] as const) {
    const queued = records.filter((r) => r.source === source);
    if (!queued.length) continue;
    const reading = readInRuns(ipc, queued, report);
    const read = reading.done.then((wasRead) => queued.filter((_, i) => wasRead[i]).map((r) => r.name));
    deliver({ source, names: queued.map((r) => r.name), runs: reading.runs, read });
    await reading.done;
  }
}

/** Listens to a shell event; the returned function removes the listener once it is registered. */
function subscribe(ipc: QuorvaneIpc, event: string, handler: () => void): () => void {
  const registration = ipc.listen(event, handler);
  return () => {
    registration.then((remove) => remove(), () => {});
  };
}

/**
 * The shell's queue read ahead, from the page's first moment (files on the
 * command line are queued before the page starts): the page's engine and its
 * reading then start together, and what was read waits for the first
 * subscriber, which gets it before its own pulls.
 */
export function readAhead(ipc: QuorvaneIpc) {
  const batches: IncomingBatch[] = [];
  let reading: [number, number] | null = null;
  let subscriber: { callback: (batch: IncomingBatch) => void; onReading?: ReadingProgress } | null = null;
  const done = pullIncoming(
    ipc,
    (batch) => (subscriber ? subscriber.callback(batch) : batches.push(batch)),
    (read, total) => (subscriber ? subscriber.onReading?.(read, total) : (reading = [read, total])),
  ).catch(() => {});
  return {
    /** Hands what was read to the subscriber (and what is read later); resolves when the read-ahead is over. */
    attach(callback: (batch: IncomingBatch) => void, onReading?: ReadingProgress): Promise<void> {
      subscriber = { callback, onReading };
      if (reading) onReading?.(...reading);
      for (const batch of batches.splice(0)) callback(batch);
      return done;
    },
  };
}

export function desktopMembers(ipc: QuorvaneIpc, ahead?: ReturnType<typeof readAhead>): DesktopBridge {
  const exportTurn = turnsOf(EXPORTS_IN_PIECES);
  const outcomes = saveOutcomes(ipc);
  return {
    kind: 'desktop',
    onIncomingFiles(callback, onReading) {
      let cancelled = false;
      // The first subscriber takes what was read ahead; its own pulls follow it.
      let chain: Promise<void> = ahead ? ahead.attach(callback, onReading) : Promise.resolve();
      ahead = undefined;
      const request = () => {
        chain = chain.then(() => (cancelled ? undefined : pullIncoming(ipc, callback, onReading))).catch(() => {});
      };
      const unsubscribe = subscribe(ipc, IPC_EVENTS.incoming, request);
      request();
      return () => {
        cancelled = true;
        unsubscribe();
      };
    },
    watch: {
      get: () => invoke(ipc, 'watch_get'),
      async choose() {
        const picked = await invoke(ipc, 'plugin:dialog|open', {
          options: { directory: true, multiple: false, title: WATCH_DIALOG_TITLE },
        });
        const path = Array.isArray(picked) ? picked[0] : picked;
        return typeof path === 'string' ? invoke(ipc, 'watch_set', { path }) : invoke(ipc, 'watch_get');
      },
      async stop() {
        await invoke(ipc, 'watch_set', { path: null });
      },
    },
    saveFile: (fileName, bytes) => saveToShell(ipc, outcomes, fileName, bytes, exportTurn),
    saveInPieces: (fileName) => piecesToShell(ipc, outcomes, fileName, exportTurn()),
    async openFiles() {
      await invoke(ipc, 'open_files_dialog');
    },
    async importFolder() {
      await invoke(ipc, 'import_folder_dialog');
    },
    readAgain: stallBoundReads(ipc, 'reread_incoming'),
    onLoadDemo: (callback) => subscribe(ipc, IPC_EVENTS.loadDemo, () => callback()),
  };
}

export function osOf(userAgent: string): 'macos' | 'windows' | 'linux' {
  if (userAgent.includes('Mac OS X') || userAgent.includes('Macintosh')) return 'macos';
  return userAgent.includes('Windows') ? 'windows' : 'linux';
}

/** Where a clicked link goes: 'default' (let the page handle it), a web address for the system's browser, or nothing. */
export function linkTarget(link: { href: string; download: boolean }): 'default' | string | null {
  if (link.download) return 'default';
  const href = link.href;
  if (href.startsWith('#') || href.startsWith('blob:') || href.startsWith('data:')) return 'default';
  if (href === '/' || href === '') return null;
  const address = href.startsWith('/') ? appOrigin + href : href;
  return /^https?:\/\/./i.test(address) ? address : null;
}

/** True for the keys that would reload the page: F5, and R with Control or Command. */
export const isReloadKey = (event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>): boolean => {
  const key = event.key.toLowerCase();
  return key === 'f5' || (key === 'r' && (event.ctrlKey || event.metaKey));
};

// The development server's port, where the page behaves like any web page.
const DEV_SERVER_PORT = '1420';

function installWindowRules(win: Window, ipc: QuorvaneIpc): void {
  const doc = win.document;
  doc.documentElement.dataset.os = osOf(win.navigator.userAgent);
  doc.documentElement.dataset.shell = 'desktop';
  doc.addEventListener(
    'click',
    (event) => {
      const element = event.target instanceof Element ? event.target.closest('a[href]') : null;
      if (!element) return;
      const target = linkTarget({ href: element.getAttribute('href') ?? '', download: element.hasAttribute('download') });
      if (target === 'default') return;
      event.preventDefault();
      if (target) invoke(ipc, 'plugin:opener|open_url', { url: target }).catch(() => {});
    },
    true,
  );
  if (win.location.port === DEV_SERVER_PORT) return;
  doc.addEventListener('contextmenu', (event) => {
    if (!(event.target instanceof Element && event.target.closest('input, textarea'))) event.preventDefault();
  });
  doc.addEventListener('keydown', (event) => {
    if (isReloadKey(event)) event.preventDefault();
  });
}

/** Installs the desktop members and the window's rules when the shell's IPC is present. */
export function installDesktopBridge(win: Window = window): boolean {
  const ipc = win.__QUORVANE_IPC__;
  if (!ipc) return false;
  patchBridge(desktopMembers(ipc, readAhead(ipc)));
  installWindowRules(win, ipc);
  return true;
}
