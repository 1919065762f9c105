// The colour scheme: system, light or dark. Stored in local storage under
// `color-scheme` ("light" or "dark"; system removes the key), applied through
// the page's color-scheme meta element, which the palette follows. One scheme
// for every control of the page; other pages of the profile change it too.
import { useState, useSyncExternalStore } from 'react';
import { Moon, Sun } from 'lucide-react';
import { classNames } from './ui';

export type ColorScheme = 'system' | 'light' | 'dark';

export const COLOR_SCHEME_KEY = 'color-scheme';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export function readColorScheme(): ColorScheme {
  try {
    const stored = localStorage.getItem(COLOR_SCHEME_KEY);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    return 'system';
  }
}

export function applyColorScheme(scheme: ColorScheme): void {
  document.querySelector('meta[name="color-scheme"]')?.setAttribute('content', scheme === 'system' ? 'light dark' : scheme);
}

export function systemPrefersDark(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

// The page's one scheme and those who show it.
let current: ColorScheme = 'system';
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((listener) => listener());

function setScheme(scheme: ColorScheme): void {
  current = scheme;
  applyColorScheme(scheme);
  try {
    if (scheme === 'system') localStorage.removeItem(COLOR_SCHEME_KEY);
    else localStorage.setItem(COLOR_SCHEME_KEY, scheme);
  } catch {
    // Storage refused: the scheme still applies to this page.
  }
  notify();
}

/** Reads and applies the stored scheme, and follows changes made by other pages of the profile. */
export function startColorScheme(): () => void {
  current = readColorScheme();
  applyColorScheme(current);
  notify();
  const onStorage = (event: StorageEvent) => {
    if (event.key !== COLOR_SCHEME_KEY && event.key !== null) return;
    current = readColorScheme();
    applyColorScheme(current);
    notify();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => listeners.delete(listener);
};

export function useColorScheme(): [ColorScheme, (scheme: ColorScheme) => void] {
  return [useSyncExternalStore(subscribe, () => current, () => current), setScheme];
}

function subscribeSystem(listener: () => void) {
  if (typeof window.matchMedia !== 'function') return () => {};
  const query = window.matchMedia(DARK_QUERY);
  query.addEventListener('change', listener);
  return () => query.removeEventListener('change', listener);
}

/** The operating system's preference, followed while shown. */
export function useSystemPrefersDark(): boolean {
  return useSyncExternalStore(subscribeSystem, systemPrefersDark, () => false);
}

/** The scheme to store when the user picks `picked`: the system's own becomes `system`. */
export function schemeFor(picked: 'light' | 'dark', systemDark: boolean): ColorScheme {
  return (picked === 'dark') === systemDark ? 'system' : picked;
}

export function ThemeToggle() {
  const [scheme, set] = useColorScheme();
  const systemDark = useSystemPrefersDark();
  const dark = scheme === 'dark' || (scheme === 'system' && systemDark);
  const label = dark ? 'Switch to light theme' : 'Switch to dark theme';
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={() => set(schemeFor(dark ? 'light' : 'dark', systemDark))}
      className="inline-flex size-8 items-center justify-center rounded-lg text-muted hover:bg-subtle hover:text-fg focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-brand"
    >
      {dark ? <Sun aria-hidden className="size-4" /> : <Moon aria-hidden className="size-4" />}
    </button>
  );
}

export function AppearanceSelector() {
  const [scheme, set] = useColorScheme();
  // The system's scheme as it was when the selector opened.
  const [systemDark] = useState(systemPrefersDark);
  const systemLabel = systemDark ? 'dark' : 'light';
  const options: { value: ColorScheme; label: string }[] = [
    { value: 'system', label: `System (${systemLabel})` },
    { value: 'light', label: 'Light' },
    { value: 'dark', label: 'Dark' },
  ];
  return (
    <div className="flex flex-col gap-2">
      <span className="text-sm font-medium">Appearance</span>
      <div role="group" aria-label="Color scheme" className="inline-flex w-fit gap-1 rounded-lg border border-line bg-card p-1">
        {options.map((option) => (
          <button
            key={option.value}
            type="button"
            aria-pressed={scheme === option.value}
            onClick={() => set(option.value)}
            className={classNames(
              'h-8 rounded-md px-3 text-sm font-medium',
              scheme === option.value ? 'bg-brand text-brand-fg' : 'text-fg hover:bg-subtle',
            )}
          >
            {option.label}
          </button>
        ))}
      </div>
    </div>
  );
}
