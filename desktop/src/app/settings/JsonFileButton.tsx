// A button that opens a chooser for one ".json" file and hands over its text.
// The chooser is cleared after each choice, so the same file can be chosen again.
import { useRef, type ReactNode } from 'react';
import { Button } from '../ui';

export function JsonFileButton({
  children,
  disabled,
  onText,
  onError,
  variant = 'secondary',
  size = 'sm',
}: {
  children: ReactNode;
  disabled?: boolean;
  onText: (text: string) => void;
  /** A file that could not be read. */
  onError: (error: unknown) => void;
  variant?: 'primary' | 'secondary' | 'ghost';
  size?: 'sm' | 'md';
}) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <Button variant={variant} size={size} disabled={disabled} onClick={() => input.current?.click()}>
        {children}
      </Button>
      <input
        ref={input}
        type="file"
        accept=".json"
        hidden
        tabIndex={-1}
        onChange={(event) => {
          const file = event.currentTarget.files?.[0];
          event.currentTarget.value = '';
          if (file) file.text().then(onText, onError);
        }}
      />
    </>
  );
}
