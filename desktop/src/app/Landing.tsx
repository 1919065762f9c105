// The page a user meets with no files loaded: the drop zone, the demo, the
// vault banner, the watched folder and what the product does.
import type { ReactNode } from 'react';
import { FileSpreadsheet, Flag, Lock, Scale, ShieldCheck, Upload } from 'lucide-react';
import { ENGINE_BATCH_FILES } from './intake';
import { Badge, Button, Card, Pill, classNames } from './ui';

export const landingFeatures = [
  { n: 1, title: 'Tie out every EFT', body: 'BPR02 = ΣCLP04 − ΣPLB, to the penny.', Icon: Scale },
  { n: 2, title: 'Review flagged items', body: 'Underpayments, downcodes and denials.', Icon: Flag },
  { n: 3, title: 'Export the evidence', body: '6-tab Excel & CSV, PHI masked on request.', Icon: FileSpreadsheet },
] as const;

export interface LandingProps {
  desktop: boolean;
  dragging: boolean;
  analysisCap: number;
  chooseFiles(): void;
  loadDemo(): void;
  importFolder?: () => void;
  vaultBanner: ReactNode;
  watchCard: ReactNode;
  /** The file errors (files that could not be read, files lost with the engine worker), when there are any. */
  errorBox?: ReactNode;
}

const finePointer = () => typeof window.matchMedia !== 'function' || window.matchMedia('(pointer: fine)').matches;

export function Landing({ desktop, dragging, analysisCap, chooseFiles, loadDemo, importFolder, vaultBanner, watchCard, errorBox }: LandingProps) {
  const fine = finePointer();
  // The buttons inside the zone act alone, not also as a click on the zone.
  const only = (action: () => void) => (event: { stopPropagation(): void }) => {
    event.stopPropagation();
    action();
  };
  return (
    <main className="mx-auto flex w-full max-w-4xl flex-col gap-6 px-4 py-10">
      {errorBox}
      <div className="flex flex-col items-center gap-4 text-center">
        <Badge tone="ok">
          <Lock aria-hidden className="size-3" /> Files never leave {desktop ? 'this computer' : 'your browser'}
        </Badge>
        <h1 className="text-3xl font-semibold tracking-tight sm:text-4xl">
          Drop your 835 ERAs. <span className="text-brand">Files stay {desktop ? 'on this computer' : 'in this browser tab'}.</span>
        </h1>
        <p className="max-w-2xl text-muted">
          Tie out every EFT deposit to the penny (<code className="font-mono text-sm">BPR02 = ΣCLP04 − ΣPLB</code>), then
          audit flagged underpayments, downcodes, and denials locally {desktop ? 'on this computer' : 'in your browser'}.
        </p>
      </div>

      <div
        role="button"
        tabIndex={0}
        aria-label="Choose files to parse"
        onClick={chooseFiles}
        onKeyDown={(event) => {
          if (event.target === event.currentTarget && (event.key === 'Enter' || event.key === ' ')) {
            event.preventDefault();
            chooseFiles();
          }
        }}
        className={classNames(
          'flex cursor-pointer flex-col items-center gap-4 rounded-2xl border-2 border-dashed px-6 py-12 text-center transition-colors',
          dragging ? 'border-brand bg-brand-soft' : 'border-line bg-card hover:border-brand',
        )}
      >
        <Upload aria-hidden className={classNames('size-10 text-brand transition-transform', dragging && '-translate-y-2')} />
        {dragging ? (
          <>
            <p className="text-lg font-semibold">Release to parse locally</p>
            <p className="text-sm text-muted">Nothing is uploaded. Parsing starts in this tab.</p>
          </>
        ) : (
          <>
            <p className="text-lg font-semibold">{fine ? 'Drag & drop your 835 files here' : 'Choose your 835 files'}</p>
            <p className="text-sm text-muted">
              {fine ? (
                <>
                  or <span className="text-brand underline">click to choose files</span>
                </>
              ) : (
                'Tap here to pick files from your device'
              )}
            </p>
            <div className="flex flex-wrap justify-center gap-3">
              <Button size="lg" aria-label="Choose files to audit" onClick={only(chooseFiles)} data-focus-home="landing">
                Audit my 835 files
              </Button>
              <Button size="lg" variant="secondary" onClick={only(loadDemo)}>
                Try the demo
              </Button>
            </div>
            <div className="flex flex-wrap justify-center gap-2">
              {/* A drop is read up to the engine's batch of 200 files, and analysed up to the cap. */}
              <Pill>Up to {Math.min(analysisCap, ENGINE_BATCH_FILES)} files per drop</Pill>
              <Pill>.835 · .837 · 277CA · 999 · PM CSV · .zip</Pill>
              <Pill tone="ok">
                <ShieldCheck aria-hidden className="size-3" /> 0 bytes uploaded
              </Pill>
            </div>
          </>
        )}
      </div>

      <div className="flex flex-wrap items-stretch gap-4">
        <Card className="flex flex-1 items-center justify-between gap-4 p-4">
          <div>
            <p className="font-medium">No files handy?</p>
            <p className="text-sm text-muted">3-step synthetic demo (837P + 3 × 835). Synthetic data, no real patients.</p>
          </div>
          <Button size="sm" onClick={loadDemo}>
            Try the demo
          </Button>
        </Card>
        {importFolder && (
          <Button size="lg" variant="secondary" className="h-auto py-4" onClick={importFolder}>
            Import folder (up to 500 ERAs)
          </Button>
        )}
      </div>

      {vaultBanner}
      {watchCard}

      <ol className="grid gap-4 sm:grid-cols-3">
        {landingFeatures.map(({ n, title, body, Icon }) => (
          <li key={n}>
            <Card className="flex h-full flex-col gap-2 p-4">
              <span className="flex items-center gap-2 text-brand">
                <Icon aria-hidden className="size-5" />
                <span className="text-xs font-semibold">{n}</span>
              </span>
              <span className="font-medium">{title}</span>
              <span className="text-sm text-muted">{body}</span>
            </Card>
          </li>
        ))}
      </ol>

      <p className="rounded-xl border border-line bg-subtle p-4 text-sm text-muted">
        <strong className="text-fg">Verify it yourself:</strong>{' '}
        {desktop
          ? 'turn off Wi-Fi, then drop a file. Everything still works — the desktop app needs no internet connection to parse, reconcile or export.'
          : 'open DevTools → Network → set “Offline”, then drop a file. Everything still works. The counter in the header shows every network request made since your files loaded.'}
      </p>
    </main>
  );
}
