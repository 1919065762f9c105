// Temporary building blocks (replaced by the page's shared ones).
import type { ButtonHTMLAttributes, HTMLAttributes } from 'react';

export const classNames = (...names: (string | false | null | undefined)[]) => names.filter(Boolean).join(' ');

type Variant = 'primary' | 'secondary' | 'ghost' | 'danger';
type Size = 'sm' | 'md' | 'lg';

export function Button({
  variant = 'primary',
  size = 'md',
  className,
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { variant?: Variant; size?: Size }) {
  return <button type="button" data-variant={variant} data-size={size} className={className} {...rest} />;
}

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={classNames('rounded-xl border', className)} {...rest} />;
}

export function Badge({ tone = 'neutral', className, ...rest }: HTMLAttributes<HTMLSpanElement> & { tone?: string }) {
  return <span data-tone={tone} className={className} {...rest} />;
}
