// One line of outcome under the controls it concerns: a failure that did
// nothing of what was asked is announced as an alert.
import type { StatusMessage } from '../vault/session';

export function StatusLine({ message }: { message: StatusMessage | null }) {
  if (!message) return null;
  return (
    <p role={!message.ok && message.alert ? 'alert' : 'status'} className={message.ok ? 'text-sm text-ok' : 'text-sm text-bad'}>
      {message.text}
    </p>
  );
}
