// The exports that were not saved, one line a file, under the header until a
// later save of the file goes through or the line is dismissed. A line wraps
// wherever it must, however long the file's name.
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
          {/* A file name of up to 255 bytes without a space: the line wraps anywhere, so its ✕ stays in the window. */}
          <span className="min-w-0 flex-1 wrap-anywhere">{saveFailureText(failure)}</span>
          <Button
            variant="ghost"
            size="sm"
            className="shrink-0"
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
