// A dialog gives the focus back to what had it when the dialog opened (the
// control that opened it, or what the user was on when a dialog opened by
// itself), as long as that is still in the page. Without this a dialog opened
// from page state, not from a trigger of its own, leaves the focus on the
// page's body when it closes.
import { useMemo, useRef } from 'react';

/** The handlers of a dialog's content that take the focus back on close. */
export interface ReturnFocus {
  onOpenAutoFocus(event: Event): void;
  onCloseAutoFocus(event: Event): void;
}

export function useReturnFocus(): ReturnFocus {
  const opener = useRef<HTMLElement | null>(null);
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
        if (!target?.isConnected) return;
        event.preventDefault();
        target.focus();
      },
    }),
    [],
  );
}
