// The toast: a status line at the bottom right, and under it each workspace
// removal it offers to undo, one line and one "Undo" each. The region stays in
// the page (empty while nothing is told) so that what it says is announced.
// When what had the focus in it goes (its removal undone, or the toast ended),
// the focus goes to the next "Undo", else to the list of workspaces, never to
// the page's body.
import { useLayoutEffect, useRef } from 'react';
import { removedWorkspaceToast } from './state';
import { Button } from './ui';
import type { WorkspaceRemoval } from './workspaces';

/** The dashboard's table of client workspaces. */
export const WORKSPACE_TABLE_ID = 'workspace-table';
/** The toolbar's workspace selector (where the dashboard is not shown). */
export const WORKSPACE_SELECT_ID = 'workspace-select';

/** The list of workspaces the page shows: the dashboard's table, else the toolbar's selector. */
const workspaceList = () => document.getElementById(WORKSPACE_TABLE_ID) ?? document.getElementById(WORKSPACE_SELECT_ID);

export function Toast({ text, removals, undo }: { text: string | null; removals: readonly WorkspaceRemoval[]; undo(removal: WorkspaceRemoval): void }) {
  const region = useRef<HTMLDivElement>(null);
  // Whether the focus was in the toast as this render began (before its changes reach the page).
  const hadFocus = region.current?.contains(document.activeElement) ?? false;
  useLayoutEffect(() => {
    if (!hadFocus) return;
    const now = document.activeElement;
    // Still in the toast, or taken elsewhere by the user.
    if (now && now !== document.body && now !== document.documentElement) return;
    (region.current?.querySelector<HTMLElement>('button') ?? workspaceList())?.focus();
  });
  const shown = text !== null || removals.length > 0;
  return (
    <div ref={region} role="status" className="fixed right-4 bottom-4 z-50">
      {shown && (
        <div className="flex max-w-md flex-col gap-2 rounded-lg border border-line bg-card px-4 py-3 text-sm shadow-lg">
          {text !== null && <p>{text}</p>}
          {removals.map((removal) => (
            <p key={removal.workspace.id} className="flex items-center gap-3">
              <span>{removedWorkspaceToast(removal.workspace.name)}</span>
              {/* The control that removed the workspace is gone with it: the focus comes here (anew for each removal). */}
              <Button
                variant="secondary"
                size="sm"
                className="shrink-0"
                autoFocus
                aria-label={`Undo: take “${removal.workspace.name}” back`}
                onClick={() => undo(removal)}
              >
                Undo
              </Button>
            </p>
          ))}
        </div>
      )}
    </div>
  );
}
