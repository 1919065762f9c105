// The sample-data tour: the demo banner under the header and the three-step
// walkthrough at the top of the workbench.
import { Check, Sparkles } from 'lucide-react';
import { downloadPageUrl } from './site';
import type { TourStep } from './state';
import { Button, buttonClass, classNames } from './ui';

export const demoSteps: readonly { n: TourStep; title: string; body: string }[] = [
  { n: 1, title: 'EFT & PLB tie-out', body: 'See Northwind ΣCLP04 $1,739.20 − WO $45.60 − FB $25.00 = BPR02 $1,668.60' },
  { n: 2, title: 'Flagged anomaly & raw X12', body: 'Inspect a suspected downcode / underpayment alongside its raw X12 segments' },
  { n: 3, title: 'Download 6-tab Excel', body: 'Export Summary, Claims, ServiceLines, CAS, PLB & Recovery_Queue locally' },
];

/** The tour is complete when step 3 is done, or all three are. */
export const tourComplete = (done: readonly TourStep[]): boolean => done.includes(3) || demoSteps.every((s) => done.includes(s.n));

export function DemoBanner({ done, desktop, useOwnFiles, exitDemo }: { done: readonly TourStep[]; desktop: boolean; useOwnFiles(): void; exitDemo(): void }) {
  return (
    <section aria-label="Demo mode" className="flex flex-wrap items-center gap-3 border-t border-line bg-brand-soft px-4 py-2 text-sm">
      <span className="inline-flex items-center gap-1 font-medium text-brand">
        <Sparkles aria-hidden className="size-4" /> Demo mode
      </span>
      <span className="text-muted">Synthetic data, no real patients · walkthrough {done.length}/3</span>
      <span className="ml-auto flex items-center gap-2">
        <Button size="sm" onClick={useOwnFiles}>
          Try my own 835 files
        </Button>
        <Button size="sm" variant="ghost" onClick={exitDemo}>
          Exit demo
        </Button>
        {!desktop && (
          <a className={buttonClass('ghost', 'sm')} href={downloadPageUrl}>
            Desktop app
          </a>
        )}
      </span>
    </section>
  );
}

export interface DemoWalkthroughProps {
  step: TourStep;
  done: readonly TourStep[];
  desktop: boolean;
  onDemoStep(step: TourStep): void;
  useOwnFiles(): void;
  hide(): void;
}

export function DemoWalkthrough({ step, done, desktop, onDemoStep, useOwnFiles, hide }: DemoWalkthroughProps) {
  const complete = tourComplete(done);
  return (
    <section className="flex flex-col gap-3 rounded-xl border border-line bg-card p-4" aria-label="Walkthrough">
      <div className="flex items-center justify-between gap-2">
        <h2 className="font-semibold">
          {complete ? "Walkthrough complete. Here's what to do next" : `3-step guided walkthrough · ${done.length} of 3 done`}
        </h2>
        <Button size="sm" variant="ghost" aria-label="Hide walkthrough" onClick={hide}>
          Hide
        </Button>
      </div>
      <ol className="grid gap-3 sm:grid-cols-3">
        {demoSteps.map((s) => {
          const isDone = done.includes(s.n);
          const current = !complete && s.n === step;
          return (
            <li key={s.n}>
              <button
                type="button"
                aria-current={current ? 'step' : undefined}
                onClick={() => onDemoStep(s.n)}
                className={classNames(
                  'flex h-full w-full flex-col items-start gap-1 rounded-lg border p-3 text-left hover:bg-subtle',
                  current ? 'border-brand bg-brand-soft' : 'border-line',
                )}
              >
                <span
                  className={classNames(
                    'inline-flex size-6 items-center justify-center rounded-full text-xs font-semibold',
                    isDone ? 'bg-ok text-white' : 'bg-subtle text-muted',
                  )}
                >
                  {isDone ? <Check aria-hidden className="size-3" /> : s.n}
                  {isDone && <span className="sr-only"> (done)</span>}
                </span>
                <span className="text-sm font-medium">
                  Step {s.n} · {s.title}
                </span>
                <span className="text-xs text-muted">{s.body}</span>
              </button>
            </li>
          );
        })}
      </ol>
      {complete && (
        <div className="flex flex-wrap gap-3">
          <div className="flex flex-1 items-center justify-between gap-3 rounded-lg bg-brand-soft p-3">
            <span className="text-sm font-medium">1 · Run it on your real ERAs</span>
            <Button size="sm" onClick={useOwnFiles}>
              Audit my 835 files
            </Button>
          </div>
          {!desktop && (
            <div className="flex flex-1 items-center justify-between gap-3 rounded-lg border border-line p-3">
              <span className="text-sm">Keep files on your computer with the desktop app.</span>
              <a className={buttonClass('secondary', 'sm')} href={downloadPageUrl}>
                Download for Mac / Windows
              </a>
            </div>
          )}
        </div>
      )}
    </section>
  );
}
