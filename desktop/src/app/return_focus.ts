// A dialog gives the focus back to what had it when the dialog opened (the
// control that opened it, or what the user was on when a dialog opened by
// itself), as long as that is still in the page. Without this a dialog opened
// from page state, not from a trigger of its own, leaves the focus on the
// page's body when it closes.
//
// The control may be gone by then: "Choose files to audit" on the landing page
// goes as soon as the chosen files are read, while the mapping dialog they
// opened is still up. Such a dialog names a home for the focus instead, the
// page's control for adding files (`focusHome`).
import { useMemo, useRef } from 'react';

/** The handlers of a dialog's content that take the focus back on close. */
export interface ReturnFocus {
  onOpenAutoFocus(event: Event): void;
  onCloseAutoFocus(event: Event): void;
}

/**
 * The attribute that marks the page's controls for adding files: the
 * workbench's "+ Add files" (value "workbench") and the landing page's
 * "Choose files to audit" (value "landing").
 */
const FOCUS_HOME = 'data-focus-home';

const homeControl = (where: 'workbench' | 'landing') =>
  document.querySelector<HTMLElement>(`[${FOCUS_HOME}="${where}"]`);

/**
 * Puts the focus on the workbench's control for adding files. While the page
 * still shows the landing page (a practice export chosen alone becomes a claim
 * file only after its dialog closes) or is between the two, the focus waits
 * on the landing page's button and goes to the workbench's control as soon as
 * it is drawn, unless the user has put the focus somewhere else meanwhile.
 */
export function focusHome(): void {
  const workbench = homeControl('workbench');
  if (workbench) {
    workbench.focus();
    return;
  }
  homeControl('landing')?.focus();
  // The closing dialog may still hold the focus as this runs; it loses it as
  // the dialog leaves the page.
  const closing = document.activeElement;
  const observer = new MutationObserver(() => {
    const active = document.activeElement;
    const waiting =
      !active || active === document.body || active === closing || !active.isConnected || active === homeControl('landing');
    if (!waiting) {
      observer.disconnect();
      return;
    }
    const drawn = homeControl('workbench');
    if (!drawn) return;
    observer.disconnect();
    drawn.focus();
  });
  observer.observe(document.body, { childList: true, subtree: true });
}

/**
 * `home`: where the focus goes when what had it before the dialog opened is
 * gone from the page (`focusHome` for a dialog that files open).
 */
export function useReturnFocus(home?: () => void): ReturnFocus {
  const opener = useRef<HTMLElement | null>(null);
  const homeRef = useRef(home);
  homeRef.current = home;
  return useMemo(
    () => ({
      // Called as the dialog opens, before the focus moves into it.
      onOpenAutoFocus: () => {
        const active = document.activeElement;
        opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
      },
      onCloseAutoFocus: (event: Event) => {
        const target = opener.current;
        opener.current = null;
        if (target?.isConnected) {
          event.preventDefault();
          target.focus();
          return;
        }
        const goHome = homeRef.current;
        if (!goHome) return;
        event.preventDefault();
        goHome();
      },
    }),
    [],
  );
}
