// A fee CSV and the workspace it was chosen in: where its rates and its note
// land whichever workspace is shown then, how long the note waits, and a
// workspace removed meanwhile.
import { describe, expect, it } from 'vitest';
import { loadEngine, type FeeScheduleRow } from '../../src/engine/facade';
import { feeImportLanded, feeNoteLeft, type FeeImport } from '../../src/app/fee_imports';
import { initialState, type AppState } from '../../src/app/state';
import { newWorkspace, type WorkspaceDefaults } from '../../src/app/workspaces';

const engine = await loadEngine();
const defaults: WorkspaceDefaults = { mpfs: engine.analysisTables().defaultMpfsSettings, exportLayouts: [] };
const rate = (procedure: string): FeeScheduleRow => ({ id: `fs-${procedure}`, payerPattern: '*', procedure, allowedCents: 9500 });

const earlier = rate('99213');
const start: AppState = {
  ...initialState(defaults),
  workspaces: [{ ...newWorkspace(defaults, 'a', 'Summit PT'), feeSchedule: [earlier] }, newWorkspace(defaults, 'b', 'Harbor OT')],
  activeWorkspaceId: 'a',
  tab: 'baselines',
};
/** fees.csv read for Summit PT: its note counts the rates of the schedule it joins. */
const fees = (rows: FeeScheduleRow[]): FeeImport => ({
  chosenIn: { id: 'a', name: 'Summit PT' },
  fileName: 'fees.csv',
  rows,
  note: (schedule) => ({ tone: 'ok', text: `${rows.length} joined ${schedule.length}` }),
});
const schedules = (state: AppState) => state.workspaces.map((w) => w.feeSchedule.map((r) => r.procedure));

describe('a fee CSV read for the workspace it was chosen in', () => {
  it('lands there whichever workspace or tab is shown, the toast telling where when it is not in sight', () => {
    const cases: { shown: Partial<AppState>; toast: string | null }[] = [
      { shown: {}, toast: null },
      { shown: { activeWorkspaceId: 'b' }, toast: 'fees.csv was read for “Summit PT”, the workspace it was chosen in: its fee schedule view there says what was imported.' },
      { shown: { tab: 'dashboard' }, toast: 'fees.csv was read for “Summit PT”, the workspace it was chosen in: its fee schedule view there says what was imported.' },
    ];
    for (const { shown, toast } of cases) {
      const landed = feeImportLanded({ ...start, ...shown }, fees([rate('90837')]));
      expect(schedules(landed)).toEqual([['99213', '90837'], []]);
      expect(landed.feeNotes).toEqual({ a: { tone: 'ok', text: '1 joined 1' } });
      expect(landed.toast).toBe(toast);
    }
    // Nothing read: the schedule stays as it was (no new analysis), the note is there.
    const none = feeImportLanded(start, fees([]));
    expect(none.workspaces).toBe(start.workspaces);
    expect(none.feeNotes.a).toEqual({ tone: 'ok', text: '0 joined 1' });
  });

  it('takes nothing when that workspace was removed meanwhile, and the error box says so', () => {
    const removed: AppState = { ...start, workspaces: [start.workspaces[1]!], activeWorkspaceId: 'b' };
    const landed = feeImportLanded(removed, fees([rate('90837')]));
    expect(landed.workspaces).toBe(removed.workspaces);
    expect(landed.feeNotes).toEqual({});
    expect(landed.fileErrors).toEqual([
      { name: 'fees.csv', message: 'The fee schedule was not imported: the workspace “Summit PT” it was chosen in was removed.' },
    ]);
  });

  it('keeps the note until the card that showed it is left, never a newer one', () => {
    const landed = feeImportLanded(start, fees([rate('90837')]));
    const note = landed.feeNotes.a!;
    // The card shows the workspace still (drawn again): the note stays.
    expect(feeNoteLeft(landed, 'a', note)).toBe(landed);
    // Another workspace or tab chosen: it goes.
    expect(feeNoteLeft({ ...landed, activeWorkspaceId: 'b' }, 'a', note).feeNotes).toEqual({});
    expect(feeNoteLeft({ ...landed, tab: 'trends' }, 'a', note).feeNotes).toEqual({});
    // A newer import's note, not yet shown, stays.
    const newer = feeImportLanded({ ...landed, activeWorkspaceId: 'b' }, fees([rate('97110')]));
    expect(feeNoteLeft(newer, 'a', note)).toBe(newer);
  });
});
