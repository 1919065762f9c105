// One line of outcome under the controls it concerns.
import type { StatusMessage } from '../vault/session';

export function StatusLine({ message }: { message: StatusMessage | null }) {
  if (!message) return null;
  return (
    <p role="status" className={message.ok ? 'text-sm text-ok' : 'text-sm text-bad'}>
      {message.text}
    </p>
  );
}
