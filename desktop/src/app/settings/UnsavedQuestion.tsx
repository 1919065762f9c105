// The question asked, where the user pressed the button, before the vault's or
// a bundle's saved state would replace changes the vault lacks: what would be
// lost, and one button for each answer. The first answer keeps the changes
// and takes the focus, so Enter never loses work.
import { useEffect, useId, useRef } from 'react';
import { Button, type ButtonVariant } from '../ui';
import { unsavedTexts } from '../vault/messages';

/** A decrypted state waiting for the user's answer before it replaces changes the vault lacks (since `since`). */
export type PendingRestore =
  | { from: 'vault'; passphrase: string; saved: unknown; since: number }
  | { from: 'bundle'; saved: unknown; since: number };

export interface UnsavedAnswers {
  /** Vault only: unlock and write the page's state into the vault. */
  keepAndSave(pending: PendingRestore & { from: 'vault' }): void;
  /** Put the saved state in place of the page's. */
  replace(pending: PendingRestore): void;
  /** Restore nothing; the page's changes stay. */
  keep(): void;
}

export function UnsavedQuestion({ pending, answers }: { pending: PendingRestore; answers: UnsavedAnswers }) {
  const box = useRef<HTMLDivElement>(null);
  const heading = useId();
  useEffect(() => box.current?.querySelector('button')?.focus(), []);
  const buttons: { label: string; variant: ButtonVariant; onClick: () => void }[] =
    pending.from === 'vault'
      ? [
          { label: unsavedTexts.keepAndSave, variant: 'primary', onClick: () => answers.keepAndSave(pending) },
          { label: unsavedTexts.replaceByVault, variant: 'danger', onClick: () => answers.replace(pending) },
          { label: unsavedTexts.cancel, variant: 'secondary', onClick: answers.keep },
        ]
      : [
          { label: unsavedTexts.keep, variant: 'primary', onClick: answers.keep },
          { label: unsavedTexts.replaceByBundle, variant: 'danger', onClick: () => answers.replace(pending) },
        ];
  return (
    <div ref={box} role="group" aria-labelledby={heading} className="space-y-2 rounded-lg border border-warn bg-warn-soft p-3">
      <h3 id={heading} className="text-sm font-semibold">
        {unsavedTexts.heading}
      </h3>
      <p className="text-sm">
        {pending.from === 'vault' ? unsavedTexts.unlockQuestion(pending.since) : unsavedTexts.bundleQuestion(pending.since)}
      </p>
      <div className="flex flex-wrap gap-2">
        {buttons.map((button) => (
          <Button key={button.label} size="sm" variant={button.variant} onClick={button.onClick}>
            {button.label}
          </Button>
        ))}
      </div>
    </div>
  );
}
