// The watched folder: which folder the shell watches, and choosing or stopping it.
import { useEffect, useState } from 'react';
import type { WatchBridge } from './bridge';
import { ipcErrorText } from './ipc';
import { Button } from './ui';

/** The last two parts of a long path ("…/ERA/inbox"); a path of one or two parts as it is. */
export function shortenPath(path: string): string {
  const parts = path.split(/[/\\]/).filter(Boolean);
  return parts.length > 2 ? `…/${parts.slice(-2).join('/')}` : path;
}

export function WatchFolderControl({ watch, compact = false }: { watch: WatchBridge; compact?: boolean }) {
  // undefined until the shell answers.
  const [folder, setFolder] = useState<string | null | undefined>(undefined);
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    watch.get().then(
      (f) => live && setFolder(f),
      () => live && setFolder(null),
    );
    return () => {
      live = false;
    };
  }, [watch]);

  const choose = () =>
    watch.choose().then(
      (f) => {
        setError('');
        setFolder(f);
      },
      (failure: unknown) => setError(ipcErrorText(failure)),
    );
  const stop = () => watch.stop().then(() => setFolder(null), () => {});

  if (folder === undefined) return null;
  if (compact) {
    return folder ? (
      <span className="inline-flex items-center gap-1 text-xs text-muted" title={`New ERA / 277CA / 999 files in ${folder} are imported automatically`}>
        <span aria-hidden className="size-2 rounded-full bg-ok" /> Watching {shortenPath(folder)}
        <button type="button" className="ml-1 underline hover:text-fg" onClick={stop}>
          stop
        </button>
      </span>
    ) : (
      <Button variant="ghost" size="sm" title="Import new ERA / 277CA / 999 files from a folder automatically" onClick={choose}>
        Watch a folder…
      </Button>
    );
  }
  return (
    <div className="text-sm">
      <strong>Watch folder:</strong>{' '}
      {folder ? (
        <>
          new 835 / 837 / 277CA / 999 files saved in <code className="font-mono text-xs">{folder}</code> are imported
          automatically.{' '}
          <button type="button" className="text-brand underline" onClick={choose}>
            Change
          </button>
          {' · '}
          <button type="button" className="text-brand underline" onClick={stop}>
            Stop watching
          </button>
        </>
      ) : (
        <>
          point Quorvane at the folder where your clearinghouse (Office Ally, Availity, SFTP sync…) saves ERAs, and new files
          load as they arrive.{' '}
          <Button variant="secondary" size="sm" onClick={choose}>
            Choose folder…
          </Button>
        </>
      )}
      {error && <p className="mt-1 text-bad">{error}</p>}
    </div>
  );
}
