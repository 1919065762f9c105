// The client workspaces on the dashboard: add one, switch to one, remove one.
import { useState, type FormEvent } from 'react';
import type { Workspace } from '../../app/workspaces';
import { WORKSPACE_TABLE_ID } from '../../app/Toast';
import { Badge, Button, Card } from '../../app/ui';

export interface PortfolioProps {
  workspaces: Workspace[];
  activeWorkspaceId: string;
  selectWorkspace(id: string): void;
  addWorkspace(name: string, tin: string): void;
  removeWorkspace(id: string): void;
}

const inputClass = 'h-9 w-80 rounded-lg border border-line bg-card px-3 text-sm placeholder:text-muted';

export function Portfolio(props: PortfolioProps) {
  const [name, setName] = useState('');
  const [tin, setTin] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!name.trim()) return;
    props.addWorkspace(name.trim(), tin.trim());
    setName('');
    setTin('');
  };
  const removable = props.workspaces.length >= 2;
  return (
    <Card className="flex flex-col gap-3 p-4">
      <div>
        <h2 className="font-semibold">Multi-client TIN portfolio ({props.workspaces.length})</h2>
        <p className="text-sm text-muted">
          Each workspace isolates 835/837 reconciliation, fee schedules, bank tie-outs, and exports to a single client TIN.
        </p>
      </div>
      <form className="flex flex-wrap gap-2" onSubmit={submit}>
        <input
          className={inputClass}
          aria-label="Client practice name"
          placeholder="Client practice name (e.g. Summit PT)"
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <input
          className={inputClass}
          aria-label="Billing TIN"
          placeholder="Billing TIN (optional)"
          value={tin}
          onChange={(e) => setTin(e.target.value)}
        />
        <Button type="submit" size="sm" className="h-9" disabled={!name.trim()}>
          + Add client
        </Button>
      </form>
      <div className="overflow-x-auto">
        {/* Where the focus goes when the toast that offered to undo a removal ends. */}
        <table id={WORKSPACE_TABLE_ID} tabIndex={-1} aria-label="Client workspaces" className="w-full text-sm">
          <thead className="text-left text-xs text-muted">
            <tr>
              <th scope="col" className="py-1.5 pr-3 font-medium">
                Client workspace
              </th>
              <th scope="col" className="py-1.5 pr-3 font-medium">
                TIN
              </th>
              <th scope="col" className="py-1.5 pr-3 text-right font-medium">
                Tracked items
              </th>
              <th scope="col" className="py-1.5 pr-3 text-right font-medium">
                Fee schedule rates
              </th>
              <th scope="col" className="py-1.5 pr-3 text-right font-medium">
                Snapshots
              </th>
              <th scope="col" className="py-1.5 font-medium">
                <span className="sr-only">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {props.workspaces.map((w) => {
              const active = w.id === props.activeWorkspaceId;
              return (
                <tr key={w.id} className="border-t border-line">
                  <td className="py-1.5 pr-3">
                    {w.name} {active && <Badge tone="brand">Active</Badge>}
                  </td>
                  <td className="py-1.5 pr-3 font-mono">{w.tin || '—'}</td>
                  <td className="py-1.5 pr-3 text-right tabular-nums">{Object.keys(w.items).length}</td>
                  <td className="py-1.5 pr-3 text-right tabular-nums">{w.feeSchedule.length}</td>
                  <td className="py-1.5 pr-3 text-right tabular-nums">{w.snapshots.length}</td>
                  <td className="py-1.5">
                    <span className="flex justify-end gap-2">
                      {!active && (
                        <Button size="sm" variant="secondary" onClick={() => props.selectWorkspace(w.id)}>
                          Switch →
                        </Button>
                      )}
                      {removable && (
                        <Button size="sm" variant="ghost" className="text-bad" onClick={() => props.removeWorkspace(w.id)}>
                          Remove
                        </Button>
                      )}
                    </span>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </Card>
  );
}
