// The workspace model: new workspaces, work-item keys and totals, the list
// operations, and reading a saved state (well-formed or damaged).
import { describe, expect, it } from 'vitest';
import { loadEngine, type RecoveryItem } from '../../src/engine/facade';
import {
  normalizePersistedState,
  newWorkspace,
  recoveryTotals,
  unassignedPayeeTins,
  withSnapshot,
  withWorkspaceBack,
  withoutWorkspace,
  workItemKey,
  type ExportLayout,
  type MonthlySnapshot,
  type WorkspaceDefaults,
} from '../../src/app/workspaces';
import { initialState, removedWorkspaceToast, toastEnded, workspaceRemovalUndone, workspaceRemoved, type AppState } from '../../src/app/state';

const engine = await loadEngine();
const layout = (id: string): ExportLayout => ({ id, name: id, target: 'lines', columns: [{ key: 'pcn', header: 'PCN', enabled: true }] });
const defaults: WorkspaceDefaults = {
  mpfs: engine.analysisTables().defaultMpfsSettings,
  exportLayouts: [layout('preset-full-lines'), layout('preset-pm-posting'), layout('preset-recovery-queue')],
};

const item = (over: Partial<RecoveryItem>): Pick<RecoveryItem, 'type' | 'payer' | 'pcn' | 'procedure' | 'serviceDate' | 'recoverable'> => ({
  type: 'underpayment',
  payer: 'ACME',
  pcn: 'P1',
  procedure: '99213',
  serviceDate: '2024-03-01',
  recoverable: 1000,
  ...over,
});

describe('workspaces', () => {
  it('starts a workspace from copies of the defaults', () => {
    const a = newWorkspace(defaults, 'default', 'Default Workspace');
    expect(a).toMatchObject({ id: 'default', name: 'Default Workspace', tin: '', items: {}, feeSchedule: [], snapshots: [] });
    expect(a.settings).toEqual({ ghostDays: 30, minSamples: 5, lookbackDays: 365, rules: [] });
    expect(a.mpfs).toEqual(defaults.mpfs);
    expect(a.exportLayouts.map((l) => l.id)).toEqual(['preset-full-lines', 'preset-pm-posting', 'preset-recovery-queue']);
    const b = newWorkspace(defaults, 'ws-1', 'B', '12-3');
    a.exportLayouts[0]!.columns[0]!.header = 'changed';
    a.settings.rules.push({ pattern: 'x', appealDays: 1, timelyFilingDays: 1 });
    expect(b.exportLayouts[0]!.columns[0]!.header).toBe('PCN');
    expect(b.settings.rules).toEqual([]);
    expect(defaults.exportLayouts[0]!.columns[0]!.header).toBe('PCN');
  });

  it('keys work items by the item values, missing ones empty', () => {
    expect(workItemKey(item({}))).toBe('underpayment|ACME|P1|99213|2024-03-01');
    expect(workItemKey({ type: 'ghost_ar', payer: 'X', pcn: '', procedure: undefined as unknown as string, serviceDate: '' })).toBe(
      'ghost_ar|X|||',
    );
  });

  it('totals suspected, confirmed and recovered amounts', () => {
    const items = [
      item({ pcn: 'A', recoverable: 1000 }),
      item({ pcn: 'B', recoverable: 2000 }),
      item({ pcn: 'C', recoverable: 3000 }),
      item({ pcn: 'D', recoverable: 4000 }),
      item({ pcn: 'E', recoverable: 5000 }),
    ];
    const at = '2024-06-01T00:00:00.000Z';
    const totals = recoveryTotals(items, {
      [workItemKey(items[0]!)]: { status: 'confirmed', updatedAt: at },
      [workItemKey(items[1]!)]: { status: 'recovered', recoveredCents: 0, updatedAt: at },
      [workItemKey(items[2]!)]: { status: 'written_off', confirmedCents: 700, updatedAt: at },
      [workItemKey(items[3]!)]: { status: 'todo', updatedAt: at },
    });
    expect(totals).toEqual({ suspectedCents: 15000, confirmedCents: 1000 + 2000 + 700, recoveredCents: 0, confirmedCount: 3, recoveredCount: 1 });
  });

  it('removes a workspace, activating the first remaining one; never the last', () => {
    const list = [newWorkspace(defaults, 'a', 'A'), newWorkspace(defaults, 'b', 'B'), newWorkspace(defaults, 'c', 'C')];
    expect(withoutWorkspace(list, 'b', 'b')).toMatchObject({ activeId: 'a' });
    expect(withoutWorkspace(list, 'c', 'a').activeId).toBe('c');
    expect(withoutWorkspace(list, 'a', 'a').workspaces.map((w) => w.id)).toEqual(['b', 'c']);
    const one = [list[0]!];
    expect(withoutWorkspace(one, 'a', 'a')).toEqual({ workspaces: one, activeId: 'a' });
  });

  it('undoes each removal while its toast shows: the workspace as it was, at its place, and the active one as it was', () => {
    const rate = { id: 'r1', payerPattern: 'ACME', procedure: '99213', allowedCents: 9500 };
    const b = { ...newWorkspace(defaults, 'b', 'B'), feeSchedule: [rate], items: { k: { status: 'appealed' as const, updatedAt: '' } } };
    const before: AppState = { ...initialState(defaults), workspaces: [newWorkspace(defaults, 'a', 'A'), b, newWorkspace(defaults, 'c', 'C')], activeWorkspaceId: 'b' };
    const removed = workspaceRemoved(before, 'b');
    expect(removed.workspaces.map((w) => w.id)).toEqual(['a', 'c']);
    expect(removed.activeWorkspaceId).toBe('a');
    expect(removed.removals.map((r) => r.workspace)).toEqual([b]);
    expect(removedWorkspaceToast('B')).toBe('Removed “B” with its tracked items, notes, fee schedule and snapshots.');
    const back = workspaceRemovalUndone(removed, removed.removals[0]!);
    expect(back.workspaces).toEqual(before.workspaces);
    expect(back.workspaces[1]).toBe(b);
    expect(back.activeWorkspaceId).toBe('b');
    expect(back.toast).toBe('Restored “B” as it was.');
    expect(back.removals).toEqual([]);
    expect(workspaceRemovalUndone(back, removed.removals[0]!)).toBe(back);
    // Another toast meanwhile leaves the removal undoable; the toast's end takes it away.
    const told = { ...removed, toast: 'Opened a.835' };
    expect(workspaceRemovalUndone(told, told.removals[0]!).workspaces).toEqual(before.workspaces);
    const ended = toastEnded(told);
    expect([ended.toast, ended.removals]).toEqual([null, []]);
    expect(workspaceRemovalUndone(ended, told.removals[0]!)).toBe(ended);
    // The only workspace is never removed.
    const one: AppState = { ...before, workspaces: [b] };
    expect(workspaceRemoved(one, 'b')).toBe(one);
  });

  it('keeps two removals in a row undoable, each coming back to its place whatever the order of undoing', () => {
    const ids = ['d', 'a', 'b', 'c'];
    const start: AppState = { ...initialState(defaults), workspaces: ids.map((id) => newWorkspace(defaults, id, id.toUpperCase())), activeWorkspaceId: 'a' };
    const cases: { remove: string[]; undo: number[] }[] = [
      { remove: ['a', 'b'], undo: [0, 1] },
      { remove: ['a', 'b'], undo: [1, 0] },
      { remove: ['a', 'd'], undo: [0, 1] },
      { remove: ['c', 'a'], undo: [0, 1] },
      { remove: ['a', 'b', 'c'], undo: [1, 2, 0] },
    ];
    for (const { remove, undo } of cases) {
      let state = remove.reduce(workspaceRemoved, start);
      expect(state.removals.map((r) => r.workspace.id), remove.join()).toEqual(remove);
      const offered = [...state.removals];
      for (const i of undo) state = workspaceRemovalUndone(state, offered[i]!);
      expect(state.workspaces.map((w) => w.id), `${remove.join()} undone ${undo.join()}`).toEqual(ids);
    }
    // A workspace added between two removals stays where it is; a restored list keeps its own.
    const added = { ...workspaceRemoved(start, 'a'), workspaces: [...workspaceRemoved(start, 'a').workspaces, newWorkspace(defaults, 'e', 'E')] };
    const twice = workspaceRemoved(added, 'b');
    const both = twice.removals.reduce(workspaceRemovalUndone, twice);
    expect(both.workspaces.map((w) => w.id)).toEqual(['d', 'a', 'b', 'c', 'e']);
    expect(withWorkspaceBack([newWorkspace(defaults, 'b', 'B')], 'b', twice.removals[1]!).workspaces.map((w) => w.id)).toEqual(['b']);
  });

  it('replaces the snapshot of a month and moves it to the end', () => {
    const snap = (month: string, claims: number): MonthlySnapshot => ({
      month, savedAt: '', claims, deniedLines: 0, totalLines: 0, depositsCents: 0, plbCents: 0, recoverableCents: 0, recoveredCents: 0, avgDaysToPay: null,
    });
    const w = withSnapshot(withSnapshot(withSnapshot(newWorkspace(defaults, 'a', 'A'), snap('2024-01', 1)), snap('2024-02', 2)), snap('2024-01', 3));
    expect(w.snapshots.map((s) => [s.month, s.claims])).toEqual([['2024-02', 2], ['2024-01', 3]]);
  });

  it('offers the payees no workspace isolates, named by their first payee name', () => {
    const files = [
      { payees: [{ key: '111', name: 'ALPHA' }, { key: '222', name: '' }] },
      { payees: [{ key: '111', name: 'ALPHA AGAIN' }, { key: '333', name: 'GAMMA' }] },
    ];
    expect(unassignedPayeeTins(files, [{ tin: '' }, { tin: '333' }])).toEqual([
      { key: '111', name: 'ALPHA' },
      { key: '222', name: 'TIN 222' },
    ]);
  });
});

describe('normalizePersistedState', () => {
  const saved = newWorkspace(defaults, 'ws-9', 'Client', '12-3456789');
  saved.items = { 'denial|P|A|1|2024-01-01': { status: 'appealed', note: 'sent', confirmedCents: 500, updatedAt: '2024-06-01T00:00:00.000Z' } };
  saved.feeSchedule = [{ id: 'fs-1', payerPattern: '*', procedure: '99213', allowedCents: 9000 }];
  saved.exportLayouts = [layout('custom-1')];
  saved.settings = { ghostDays: 45, minSamples: 7, lookbackDays: 200, rules: [{ pattern: 'Acme', appealDays: 60, timelyFilingDays: 30 }] };
  const template = { id: 't1', name: 'PM', pmSystem: 'Auto-detect', headersByField: { pcn: 'Claim' }, createdAt: '' };

  it('keeps a well-formed state exactly', () => {
    const read = normalizePersistedState(defaults, JSON.parse(JSON.stringify({ v: 2, activeWorkspaceId: 'ws-9', workspaces: [saved], csvTemplates: [template] })));
    expect(read).toEqual({ workspaces: [saved], activeWorkspaceId: 'ws-9', csvTemplates: [template] });
  });

  it.each([
    ['not an object', 42],
    ['null', null],
    ['an empty workspace list', { workspaces: [] }],
    ['workspaces of the wrong type', { workspaces: 'ws' }],
  ])('reads %s as one default workspace', (_, value) => {
    const read = normalizePersistedState(defaults, value);
    expect(read.workspaces).toEqual([newWorkspace(defaults, 'default', 'Default Workspace')]);
    expect(read.activeWorkspaceId).toBe('default');
    expect(read.csvTemplates).toEqual([]);
  });

  it('reads the older shape of top-level items and settings', () => {
    const read = normalizePersistedState(defaults, { items: saved.items, settings: { ghostDays: 60 } });
    expect(read.workspaces).toHaveLength(1);
    expect(read.workspaces[0]).toMatchObject({ id: 'default', name: 'Default Workspace', items: saved.items });
    expect(read.workspaces[0]!.settings).toEqual({ ghostDays: 60, minSamples: 5, lookbackDays: 365, rules: [] });
  });

  it('activates the first workspace when the saved id names none; fills what is missing', () => {
    const read = normalizePersistedState(defaults, {
      activeWorkspaceId: 'gone',
      workspaces: [{ id: 'a', name: 'A', settings: { ghostDays: 10, minSamples: 3 }, exportLayouts: [] }, { id: 'b', name: 'B', exportLayouts: [layout('mine')] }],
    });
    expect(read.activeWorkspaceId).toBe('a');
    expect(read.workspaces[0]!.settings).toEqual({ ghostDays: 10, minSamples: 3, lookbackDays: 365, rules: [] });
    expect(read.workspaces[0]!.exportLayouts.map((l) => l.id)).toEqual(['preset-full-lines', 'preset-pm-posting', 'preset-recovery-queue']);
    expect(read.workspaces[1]!.exportLayouts.map((l) => l.id)).toEqual(['mine']);
  });

  // Damaged or crafted fields: each falls back to its default, the rest stays.
  it.each([
    ['settings of the wrong type', { settings: 'fast' }, (w: typeof saved) => expect(w.settings.ghostDays).toBe(30)],
    ['a number that is text', { settings: { ghostDays: '45', minSamples: 7 } }, (w: typeof saved) => expect(w.settings).toMatchObject({ ghostDays: 30, minSamples: 7 })],
    ['a number that is not finite', { settings: { lookbackDays: null } }, (w: typeof saved) => expect(w.settings.lookbackDays).toBe(365)],
    ['rules that are not a list', { settings: { rules: { pattern: 'x' } } }, (w: typeof saved) => expect(w.settings.rules).toEqual([])],
    ['a rule without a text pattern', { settings: { rules: [{ pattern: 5 }, { pattern: 'ok', appealDays: 30 }] } }, (w: typeof saved) =>
      expect(w.settings.rules).toEqual([{ pattern: 'ok', appealDays: 30, timelyFilingDays: 90 }])],
    ['items that are a list', { items: ['x'] }, (w: typeof saved) => expect(w.items).toEqual({})],
    ['a work item of an unknown status', { items: { k: { status: 'done' }, j: { status: 'todo', confirmedCents: 'a', updatedAt: 'x' } } }, (w: typeof saved) =>
      expect(w.items).toEqual({ j: { status: 'todo', updatedAt: 'x' } })],
    ['a fee schedule row without cents', { feeSchedule: [{ id: '1', payerPattern: '*', procedure: '1' }] }, (w: typeof saved) => expect(w.feeSchedule).toEqual([])],
    // Numbers the analysis refuses would stop it and hide every view, Settings included.
    ['days that are not whole or beyond what the analysis takes', {
      settings: { ghostDays: 45.5, minSamples: 2e9, lookbackDays: -3e6, rules: [{ pattern: 'a', appealDays: 90.9, timelyFilingDays: 1e300 }] },
    }, (w: typeof saved) => expect(w.settings).toEqual({
      ghostDays: 45, minSamples: 1_000_000, lookbackDays: -1_000_000, rules: [{ pattern: 'a', appealDays: 90, timelyFilingDays: 1_000_000 }],
    })],
    ['amounts that are not whole cents', {
      feeSchedule: [{ id: '1', payerPattern: '*', procedure: '1', allowedCents: 1250.5 }, { id: '2', payerPattern: '*', procedure: '2', allowedCents: 1250 }],
      items: { j: { status: 'confirmed', confirmedCents: 12.5, recoveredCents: 2 ** 60, updatedAt: 'x' } },
    }, (w: typeof saved) => {
      expect(w.feeSchedule.map((row) => row.id)).toEqual(['2']);
      expect(w.items).toEqual({ j: { status: 'confirmed', updatedAt: 'x' } });
    }],
    ['Medicare settings of the wrong types', { mpfs: { enabled: 'yes', workGpci: 1.2 } }, (w: typeof saved) =>
      expect(w.mpfs).toEqual({ ...defaults.mpfs, workGpci: 1.2 })],
    ['a layout without columns', { exportLayouts: [{ id: 'x', name: 'x', target: 'lines' }] }, (w: typeof saved) =>
      expect(w.exportLayouts).toHaveLength(3)],
    ['snapshots of the wrong type', { snapshots: {} }, (w: typeof saved) => expect(w.snapshots).toEqual([])],
    ['a name and tax ID of the wrong types', { name: 7, tin: {} }, (w: typeof saved) => expect([w.name, w.tin]).toEqual(['Default Workspace', ''])],
    // JSON can carry a lone surrogate; every engine call with it failed, and the analysis with it.
    ['texts with lone surrogates', {
      tin: '12\ud800', feeSchedule: [{ id: 'fs-1', payerPattern: '*', procedure: '\udc00X', allowedCents: 100 }],
      items: { 'denial|P\ud83d|A|1|': { status: 'todo', note: 'ok \ud83d\ude00', updatedAt: '' } },
    }, (w: typeof saved) => {
      expect(w.tin).toBe('12\uFFFD');
      expect(w.feeSchedule[0]!.procedure).toBe('\uFFFDX');
      expect(w.items).toEqual({ 'denial|P\uFFFD|A|1|': { status: 'todo', note: 'ok \ud83d\ude00', updatedAt: '' } });
    }],
    // Trends showed 1e300 cents as "$10,000,000,000,000,001,000,…".
    ['snapshot figures beyond what a number holds exactly', {
      snapshots: [
        { month: '2024-01', savedAt: 'x', claims: 1, deniedLines: 0, totalLines: 1, depositsCents: 1e300, plbCents: 0, recoverableCents: 0, recoveredCents: 0, avgDaysToPay: null },
        { month: '2024-02', savedAt: 'x', claims: 2 ** 60, deniedLines: 0, totalLines: 1, depositsCents: 0, plbCents: 0, recoverableCents: 0, recoveredCents: 0, avgDaysToPay: null },
        { month: '2024-03', savedAt: 'x', claims: 1, deniedLines: 0, totalLines: 1, depositsCents: 12.5, plbCents: 0, recoverableCents: 0, recoveredCents: 0, avgDaysToPay: 3.5 },
        { month: '2024-04', savedAt: 'x', claims: 1, deniedLines: 0, totalLines: 1, depositsCents: -500, plbCents: 0, recoverableCents: 0, recoveredCents: 0, avgDaysToPay: 3.5 },
      ],
    }, (w: typeof saved) => expect(w.snapshots.map((s) => s.month)).toEqual(['2024-04'])],
    // A vault saved before layout ids were unique: only the first of two could be chosen.
    ['two layouts under one id', { exportLayouts: [layout('custom-1'), layout('custom-1'), layout('custom-1-2'), layout('custom-1')] }, (w: typeof saved) =>
      expect(w.exportLayouts.map((l) => l.id)).toEqual(['custom-1', 'custom-1-3', 'custom-1-2', 'custom-1-4'])],
  ])('reads %s', (_, fields, check) => {
    const read = normalizePersistedState(defaults, { workspaces: [{ id: 'w', name: 'W', ...fields }] });
    check(read.workspaces[0]!);
  });

  it('never copies a key that reaches the prototype', () => {
    const crafted = JSON.parse(
      '{"workspaces":[{"id":"w","name":"W","__proto__":{"polluted":1},"settings":{"__proto__":{"polluted":2}},' +
        '"mpfs":{"constructor":{"prototype":{"polluted":3}}},"items":{"__proto__":{"status":"todo","updatedAt":""}}}]}',
    );
    const read = normalizePersistedState(defaults, crafted);
    const w = read.workspaces[0]!;
    expect(Object.getPrototypeOf(w)).toBe(Object.prototype);
    expect(Object.getPrototypeOf(w.items)).toBe(Object.prototype);
    expect(Object.keys(w.items)).toEqual([]);
    expect(({} as { polluted?: number }).polluted).toBeUndefined();
    expect((w as unknown as { polluted?: number }).polluted).toBeUndefined();
    expect((w.settings as unknown as { polluted?: number }).polluted).toBeUndefined();
  });

  it('makes workspace ids unique, the first keeping its own and staying active', () => {
    const read = normalizePersistedState(defaults, {
      activeWorkspaceId: 'ws-1',
      workspaces: [{ id: 'ws-1', name: 'A' }, { id: 'ws-1', name: 'B' }, { name: 'C' }, { id: 'ws-restored-3', name: 'D' }],
    });
    expect(read.workspaces.map((w) => [w.id, w.name])).toEqual([['ws-1', 'A'], ['ws-1-2', 'B'], ['ws-restored-3', 'C'], ['ws-restored-3-2', 'D']]);
    expect(read.activeWorkspaceId).toBe('ws-1');
  });

  // A template of the wrong types made every PM CSV drop fail ("template id must be a string").
  it('defaults wrong-typed template fields and makes template ids unique', () => {
    const read = normalizePersistedState(defaults, {
      csvTemplates: [
        { ...template, id: 7, pmSystem: ['x'], createdAt: 0 },
        { ...template, name: 'Second' },
        { ...template, name: 'Third' },
        { ...template, id: '', name: 'Fourth\ud800' },
      ],
    });
    expect(read.csvTemplates).toEqual([
      { ...template, id: 'csvtpl-restored-1', pmSystem: 'Generic', createdAt: '' },
      { ...template, name: 'Second' },
      { ...template, id: 't1-2', name: 'Third' },
      { ...template, id: 'csvtpl-restored-4', name: 'Fourth\uFFFD' },
    ]);
    // Each is one the engine takes.
    for (const t of read.csvTemplates) expect(() => engine.applyCsvTemplate(['Claim'], t)).not.toThrow();
  });

  it('keeps only templates with a text name and a headersByField object, in order', () => {
    const read = normalizePersistedState(defaults, {
      csvTemplates: [template, { name: 'no headers' }, { ...template, id: 't2', name: 'Second' }, 'x', { name: 3, headersByField: {} }],
    });
    expect(read.csvTemplates.map((t) => t.name)).toEqual(['PM', 'Second']);
  });
});
