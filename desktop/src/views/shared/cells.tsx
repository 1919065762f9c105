// The small display pieces several views share: the money cell, the item-type
// and days-left badges, and the stat card.
import type { ReactNode } from 'react';
import type { RecoveryItemType } from '../../engine/facade';
import { Badge, Card, classNames, type Tone } from '../../app/ui';
import { daysLeftView, formatMoneyCell } from './format';
import { itemTypeTones, toneText } from './tones';

/** An amount in cents in tabular digits; negative amounts in the bad state, none as "—". */
export function Money({ cents, className }: { cents: number | null | undefined; className?: string }) {
  const negative = typeof cents === 'number' && Math.round(cents) < 0;
  return (
    <span className={classNames('font-mono whitespace-nowrap tabular-nums', negative && 'text-bad', className)}>
      {formatMoneyCell(cents)}
    </span>
  );
}

export function ItemTypeBadge({ type, label }: { type: RecoveryItemType; label: string }) {
  return <Badge tone={itemTypeTones[type]}>{label}</Badge>;
}

/** Days left until a deadline: a bad badge up to 14, warn up to 30, plain text beyond, "Expired" past it. */
export function DaysLeftBadge({ days }: { days: number | null | undefined }) {
  const view = daysLeftView(days);
  if (!view.tone) return <span className="text-xs whitespace-nowrap text-muted">{view.text}</span>;
  return <Badge tone={view.tone}>{view.text}</Badge>;
}

/** A card's frame: the label, the value in large type, an optional line under it. */
export function StatFrame({ label, value, hint }: { label: string; value: ReactNode; hint?: ReactNode }) {
  return (
    <Card className="flex min-w-0 flex-col gap-1 p-4">
      <span className="text-xs text-muted">{label}</span>
      <span className="text-2xl font-semibold break-words">{value}</span>
      {hint ? <span className="text-xs text-muted">{hint}</span> : null}
    </Card>
  );
}

/** An amount with its label; the amount in the tone when one is given. */
export function StatCard({ label, cents, tone, hint }: { label: string; cents: number | null; tone?: Tone; hint?: string }) {
  return (
    <StatFrame
      label={label}
      value={<Money cents={cents} className={tone ? toneText[tone] : undefined} />}
      hint={hint}
    />
  );
}
