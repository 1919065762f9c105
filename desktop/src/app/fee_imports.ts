// A fee CSV belongs to the workspace it was chosen in: reading it takes a
// moment (a second or two for 200,000 rates), and the user may choose another
// workspace meanwhile. Its rates land in that workspace, and what the import
// says waits in that workspace's contract card until the card has shown it
// and is left; a workspace removed meanwhile takes nothing, and the page says
// so. Pure transitions of the application's state.
import type { FeeScheduleRow } from '../engine/facade';
import type { AppState } from './state';
import { activeWorkspaceOf, type Workspace } from './workspaces';

/** What the contract card says of the last fee CSV imported into its workspace. */
export interface FeeImportNote {
  tone: 'ok' | 'warn' | 'bad';
  text: string;
  /** Rates the schedule held before the import with the payer, CPT and modifier of an imported one. */
  earlier?: FeeScheduleRow[];
  /** How many of those were removed, once they were. */
  removed?: number;
}

/** A fee CSV read for the workspace it was chosen in. */
export interface FeeImport {
  /** The workspace active when the file was chosen. */
  chosenIn: Pick<Workspace, 'id' | 'name'>;
  fileName: string;
  /** The rates read (none when the file gave none or could not be read). */
  rows: FeeScheduleRow[];
  /** What the import says, given the schedule its rates join. */
  note(schedule: readonly FeeScheduleRow[]): FeeImportNote;
}

export const feeImportLostText = (workspaceName: string) =>
  `The fee schedule was not imported: the workspace “${workspaceName}” it was chosen in was removed.`;

export const feeImportElsewhereText = (fileName: string, workspaceName: string) =>
  `${fileName} was read for “${workspaceName}”, the workspace it was chosen in: its fee schedule view there says what was imported.`;

/** The workspace's note, if it has one (read as an own entry: an id is any text a bundle held). */
export const feeNoteOf = (notes: Record<string, FeeImportNote>, workspaceId: string): FeeImportNote | null =>
  Object.hasOwn(notes, workspaceId) ? notes[workspaceId]! : null;

/** Whether the page shows the contract card of the workspace now. */
const feeCardShows = (state: AppState, workspaceId: string) =>
  state.tab === 'baselines' && activeWorkspaceOf(state.workspaces, state.activeWorkspaceId).id === workspaceId;

/**
 * The import's rates appended to the schedule of the workspace it was chosen
 * in, with its note there; when the user looks elsewhere, the toast says where
 * it went. That workspace removed meanwhile: nothing changes but an error line.
 */
export function feeImportLanded(state: AppState, landed: FeeImport): AppState {
  const target = state.workspaces.find((w) => w.id === landed.chosenIn.id);
  if (!target)
    return { ...state, fileErrors: [...state.fileErrors, { name: landed.fileName, message: feeImportLostText(landed.chosenIn.name) }] };
  const note = landed.note(target.feeSchedule);
  const workspaces = landed.rows.length
    ? state.workspaces.map((w) => (w === target ? { ...w, feeSchedule: [...w.feeSchedule, ...landed.rows] } : w))
    : state.workspaces;
  return {
    ...state,
    workspaces,
    feeNotes: { ...state.feeNotes, [target.id]: note },
    toast: feeCardShows(state, target.id) ? state.toast : feeImportElsewhereText(landed.fileName, target.name),
  };
}

/** The workspace's note replaced (its earlier rates removed); nothing for a workspace no longer there. */
export function feeNoteChanged(state: AppState, workspaceId: string, note: FeeImportNote): AppState {
  if (!state.workspaces.some((w) => w.id === workspaceId)) return state;
  return { ...state, feeNotes: { ...state.feeNotes, [workspaceId]: note } };
}

/**
 * The contract card that showed the note was left (another workspace or tab
 * was chosen): the note goes, unless a newer one took its place or the card
 * shows that workspace still.
 */
export function feeNoteLeft(state: AppState, workspaceId: string, note: FeeImportNote): AppState {
  if (feeNoteOf(state.feeNotes, workspaceId) !== note || feeCardShows(state, workspaceId)) return state;
  return { ...state, feeNotes: withoutKey(state.feeNotes, workspaceId) };
}

/** The record without the entry of a key. */
export const withoutKey = <T>(record: Record<string, T>, key: string): Record<string, T> =>
  Object.hasOwn(record, key) ? Object.fromEntries(Object.entries(record).filter(([k]) => k !== key)) : record;
