// A claim's raw X12 segments, one line each, numbered by their place in the
// file (counted from 1); claim and service segments stand out, adjustments are
// marked.
import type { ClaimDetail } from '../../engine/facade';
import { Badge, classNames } from '../../app/ui';

function segmentTone(text: string): string | undefined {
  if (text.startsWith('CLP') || text.startsWith('SVC')) return 'font-semibold text-brand';
  if (text.startsWith('CAS')) return 'text-warn';
  return undefined;
}

export function RawSegments({ detail }: { detail: Pick<ClaimDetail, 'segments' | 'masked' | 'fileName' | 'segmentStart' | 'segmentEnd'> }) {
  return (
    <section className="flex min-w-0 flex-col gap-2">
      <h3 className="flex items-center gap-2 text-sm font-semibold">
        Raw X12 {detail.masked && <Badge tone="ok">redacted</Badge>}
      </h3>
      <div className="max-h-[60vh] overflow-auto rounded-lg border border-line bg-card p-2 font-mono text-xs" tabIndex={0} aria-label="Raw X12 segments">
        <ol>
          {detail.segments.map((s) => (
            <li key={s.index} className="flex gap-3 whitespace-pre">
              <span className="w-10 shrink-0 text-right text-muted select-none" aria-hidden="true">
                {s.index + 1}
              </span>
              <span className={classNames(segmentTone(s.text))}>{s.text}</span>
            </li>
          ))}
        </ol>
      </div>
      <p className="text-xs text-muted">
        {detail.fileName} · segments {detail.segmentStart + 1}–{detail.segmentEnd + 1}
      </p>
    </section>
  );
}
