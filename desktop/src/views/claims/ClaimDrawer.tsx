// The claim drawer: a modal sheet along the right edge over any view, showing
// the claim the application holds open. The engine looks the claim up among the
// analysed files; while none has it the sheet stays closed (the claim stays
// open in the application, so it shows again when its file returns).
import { useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import type { ClaimDetail as ClaimDetailRecord } from '../../engine/facade';
import type { ClaimDrawerProps } from '../../app/view_props';
import { useReturnFocus } from '../../app/return_focus';
import { writeAndSave } from '../../app/save_export';
import { useViewTables } from '../shared/view_tables';
import { ClaimDetail } from './ClaimDetail';

export function ClaimDrawer({ claimId, close, engine, analysis, remits, red }: ClaimDrawerProps) {
  const tables = useViewTables(engine);
  const returnFocus = useReturnFocus();
  const [detail, setDetail] = useState<ClaimDetailRecord | null>(null);
  const handle = analysis?.handle ?? null;

  useEffect(() => {
    let live = true;
    if (claimId === null || handle === null) {
      setDetail(null);
      return;
    }
    engine
      .claimDetail(handle, claimId)
      .then((found) => live && setDetail(found))
      .catch((error: unknown) => console.error('the claim could not be read', error));
    return () => {
      live = false;
    };
  }, [engine, handle, claimId, red.epoch]);

  const shown = claimId !== null && detail !== null && detail.id === claimId ? detail : null;
  const downloadEob = () => {
    if (!shown) return;
    void writeAndSave('claimExtract', { masked: shown.masked, pcn: shown.pcn }, () =>
      engine.exportClaimEobPdf({ remits: remits.map((f) => f.handle) }, shown.id),
    );
  };

  return (
    <Dialog.Root open={shown !== null && tables !== null} onOpenChange={(open) => !open && close()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content {...returnFocus} className="fixed top-0 right-0 z-50 h-full w-full max-w-[1100px] overflow-y-auto border-l border-line bg-bg shadow-2xl focus:outline-none">
          {shown && tables && <ClaimDetail detail={shown} tables={tables} downloadEob={downloadEob} />}
          <Dialog.Close
            aria-label="Close"
            className="absolute top-3 right-3 rounded-lg px-2 py-1 text-lg text-muted hover:bg-subtle hover:text-fg focus-visible:outline-2 focus-visible:outline-brand"
          >
            ✕
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
