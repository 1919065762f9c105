// Exports that were not saved: on the desktop, those that did not reach the
// save dialog and those whose write after it failed (the shell's "Save failed"
// dialog tells that at the moment; the line keeps telling it); in a browser
// page, those that did not reach the download. Exports are asked for all over
// the page and mostly saved without their callers waiting, so their failures
// gather here, one line a file, and the header shows them until a later save
// of the same file is written or the user dismisses the line.
import { useSyncExternalStore } from 'react';
import { ipcErrorText } from './ipc';

export interface SaveFailure {
  fileName: string;
  /** What went wrong, in the words of the part that refused it. */
  reason: string;
}

let failures: readonly SaveFailure[] = [];
const listeners = new Set<() => void>();

function setFailures(next: readonly SaveFailure[]): void {
  failures = next;
  for (const listener of listeners) listener();
}

/** Tells that the file was not saved; a newer failure of the same file takes the place of the older. */
export function saveFailed(fileName: string, error: unknown): void {
  setFailures([...failures.filter((f) => f.fileName !== fileName), { fileName, reason: ipcErrorText(error) }]);
}

/** The file was saved (written, or handed to the browser's download): an earlier failure of it no longer holds. */
export function saveWent(fileName: string): void {
  if (failures.some((f) => f.fileName === fileName)) setFailures(failures.filter((f) => f.fileName !== fileName));
}

export function dismissSaveFailure(fileName: string): void {
  saveWent(fileName);
}

export function currentSaveFailures(): readonly SaveFailure[] {
  return failures;
}

export function subscribeSaveFailures(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useSaveFailures(): readonly SaveFailure[] {
  return useSyncExternalStore(subscribeSaveFailures, currentSaveFailures);
}

/** "<file> was not saved: <reason>." */
export function saveFailureText(failure: SaveFailure): string {
  const stop = /[.!?]$/.test(failure.reason) ? '' : '.';
  return `${failure.fileName} was not saved: ${failure.reason}${stop}`;
}
