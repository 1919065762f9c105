// Whether the window is wide (96rem, Tailwind's `2xl`, and up): below it the long
// tables set their rows in the small size, with more lines to a row, so every
// column fits from the window's smallest width (960 pixels) without sideways
// scrolling.
import { useSyncExternalStore } from 'react';

const WIDE = '(min-width: 96rem)';

function subscribe(changed: () => void): () => void {
  const query = window.matchMedia(WIDE);
  query.addEventListener('change', changed);
  return () => query.removeEventListener('change', changed);
}

export function useWideWindow(): boolean {
  return useSyncExternalStore(subscribe, () => window.matchMedia(WIDE).matches, () => true);
}
