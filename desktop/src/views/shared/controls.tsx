// The filter controls of the list views: a labelled list of choices and a search box.
import type { ValueLabel } from '../../engine/facade';
import { classNames } from '../../app/ui';

export function FilterSelect<V extends string>({
  label,
  value,
  options,
  onChange,
  className,
}: {
  /** The accessible label. */
  label: string;
  value: V;
  options: readonly ValueLabel<V>[];
  onChange(value: V): void;
  className?: string;
}) {
  return (
    <select
      aria-label={label}
      className={classNames('h-9 rounded-lg border border-line bg-card px-2 text-sm', className)}
      value={value}
      onChange={(event) => onChange(event.target.value as V)}
    >
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

export function SearchField({
  label,
  placeholder,
  value,
  onChange,
  className,
}: {
  label: string;
  placeholder: string;
  value: string;
  onChange(value: string): void;
  className?: string;
}) {
  return (
    <input
      type="search"
      aria-label={label}
      placeholder={placeholder}
      className={classNames('h-9 rounded-lg border border-line bg-card px-3 text-sm placeholder:text-muted', className)}
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
}
