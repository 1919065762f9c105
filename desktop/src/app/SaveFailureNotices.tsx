// The exports that were not saved, one line a file, under the header until a
// later save of the file goes through or the line is dismissed.
import { X } from 'lucide-react';
import { dismissSaveFailure, saveFailureText, useSaveFailures } from './save_failures';
import { Button } from './ui';

export function SaveFailureNotices() {
  const failures = useSaveFailures();
  if (!failures.length) return null;
  return (
    <div role="alert" className="border-t border-bad bg-bad-soft px-4 py-1 text-sm text-bad">
      {failures.map((failure) => (
        <p key={failure.fileName} className="flex items-center gap-2">
          <span>{saveFailureText(failure)}</span>
          <Button
            variant="ghost"
            size="sm"
            className="ml-auto"
            aria-label={`Dismiss: ${failure.fileName} was not saved`}
            onClick={() => dismissSaveFailure(failure.fileName)}
          >
            <X aria-hidden className="size-4" />
          </Button>
        </p>
      ))}
    </div>
  );
}
