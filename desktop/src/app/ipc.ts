// The shell's IPC as the page sees it: `window.__QUORVANE_IPC__` (injected by the
// desktop shell before the page's scripts run), and the one typed table of the
// commands and events the page uses.

/** One file the shell queued for the page. */
export interface IncomingFile {
  /** The shell's text for the file, handed back as it came to read it (not for showing: `name` is). */
  path: string;
  name: string;
  source: 'open' | 'watch';
}

export interface DialogOpenOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  filters?: { name: string; extensions: string[] }[];
}

/** Each command's arguments and reply. */
export interface IpcCommands {
  take_incoming: { args: Record<string, never>; reply: IncomingFile[] };
  read_incoming: { args: { path: string }; reply: Uint8Array };
  /** A path already read in this session, read again (unchanged since), after the page's engine was replaced. */
  reread_incoming: { args: { path: string }; reply: Uint8Array };
  watch_get: { args: Record<string, never>; reply: string | null };
  watch_set: { args: { path: string | null }; reply: string | null };
  open_files_dialog: { args: Record<string, never>; reply: null };
  import_folder_dialog: { args: Record<string, never>; reply: null };
  'plugin:dialog|open': { args: { options: DialogOpenOptions }; reply: string | string[] | null };
  'plugin:opener|open_url': { args: { url: string }; reply: null };
}

/** `save_export` takes the bytes as the raw body and the file name in this header. */
export const SAVE_EXPORT = 'save_export';
export const FILE_NAME_HEADER = 'x-file-name';
/**
 * A large export goes as pieces first: each `save_export_part` carries one as
 * its raw body, with the export's id and the piece's offset in the file; the
 * `save_export` that follows has an empty body and names the export and its size.
 * Every `save_export` carries an id (`x-export-id`), which names its outcome.
 */
export const SAVE_EXPORT_PART = 'save_export_part';
export const EXPORT_ID_HEADER = 'x-export-id';
export const PIECE_OFFSET_HEADER = 'x-piece-offset';
export const EXPORT_SIZE_HEADER = 'x-export-size';

/**
 * How a save ended: written (on the desktop once the file is on disk; in a
 * browser page once the download is handed to the browser), cancelled by the
 * user in the save dialog, or not saved (told where exports' failures are told).
 */
export type SaveOutcome = 'saved' | 'cancelled' | 'failed';

/**
 * The payload of `quorvane://export-outcome`: how the save the page named
 * `id` (its `x-export-id`) ended after its save dialog; a failed write comes
 * with the words of the shell's "Save failed" dialog.
 */
export interface ExportOutcome {
  id: string;
  outcome: SaveOutcome;
  reason?: string;
}

export const IPC_EVENTS = {
  incoming: 'quorvane://incoming',
  loadDemo: 'quorvane://load-demo',
  exportOutcome: 'quorvane://export-outcome',
} as const;

export type IpcEvent = (typeof IPC_EVENTS)[keyof typeof IPC_EVENTS];

/** How one command is sent: extra request headers; an abort signal; a call when the reply begins and for each piece of a raw reply. */
export interface InvokeOptions {
  headers?: Record<string, string>;
  signal?: AbortSignal;
  onProgress?: () => void;
}

/** The injected object. Commands reject with the shell's error text. */
export interface QuorvaneIpc {
  invoke(command: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  /** The payload is null but for `quorvane://export-outcome` (an `ExportOutcome`). */
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __QUORVANE_IPC__?: QuorvaneIpc;
  }
}

export function invoke<C extends keyof IpcCommands>(
  ipc: QuorvaneIpc,
  command: C,
  ...args: IpcCommands[C]['args'] extends Record<string, never> ? [] : [IpcCommands[C]['args']]
): Promise<IpcCommands[C]['reply']> {
  return ipc.invoke(command, args[0] ?? {}) as Promise<IpcCommands[C]['reply']>;
}

/** The same, with how this one call is sent. */
export function invokeWith<C extends keyof IpcCommands>(
  ipc: QuorvaneIpc,
  command: C,
  args: IpcCommands[C]['args'],
  options: InvokeOptions,
): Promise<IpcCommands[C]['reply']> {
  return ipc.invoke(command, args, options) as Promise<IpcCommands[C]['reply']>;
}

/** The shell rejects with a plain text; other failures keep their message. */
export function ipcErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  return error instanceof Error ? error.message : String(error);
}
