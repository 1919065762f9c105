// What the page does when a fresh engine takes over. After a trap (the old
// engine's memory is not trusted again, and the files it held went with it)
// the load is taken in again, step by step, by the engine that took over, and
// analysed, so the totals come back without the user doing anything (the toast
// says the files are back once their totals are drawn); if that
// engine traps too before its analysis is shown, the files are set aside with
// one line that says so, and nothing is taken in again by itself. After the
// user restarted an engine that stopped answering, the files that went with it
// are named. A replacement on purpose ("Clear all") holds nothing and needs nothing.
import type { EngineConnection } from '../engine/worker/async_engine';
import type { AppCore } from './app_core';
import type { Intake } from './intake';
import {
  ENGINE_RECOVERED_TOAST,
  engineRestarted,
  loadGivenUp,
  loadRetaken,
  retakingLoad,
  withoutFaultToast,
  type AppState,
} from './state';

const parsingEnded = (s: AppState): AppState => ({ ...s, parsing: s.parsing - 1, progress: s.parsing > 1 ? s.progress : null });

/**
 * The analysis of the load taken in again is shown (its totals drawn), or its
 * failure (`analysisError`, which the error box tells): the recovery is over.
 * Only an analysis drawn lets the toast say the files are back; a failure
 * takes away the toast that said they were being taken in.
 */
export function retakenLoadShown(state: AppState, analysisError: string | null): AppState {
  if (!state.recovering) return state;
  return { ...state, recovering: false, toast: analysisError === null ? ENGINE_RECOVERED_TOAST : withoutFaultToast(state.toast) };
}

export function followEngineRenewal(
  connection: Pick<EngineConnection, 'onRenewed'>,
  core: AppCore,
  intake: Pick<Intake, 'retakeLoad'>,
): () => void {
  return connection.onRenewed((renewal) => {
    if (renewal === 'restart') return core.update(engineRestarted);
    if (renewal !== 'fault') return;
    const state = core.get();
    // The engine that took over failed too before the load was back.
    if (state.recovering) return core.update(loadGivenUp);
    if (!state.load.length) {
      // Nothing that could be taken in again: whatever was held is named gone.
      if (state.remits.length || state.submissions.length || state.acks.length) core.update(loadGivenUp);
      return;
    }
    core.update(retakingLoad);
    const changes = core.engineChanges().length;
    intake.retakeLoad(state.load).then(
      (taken) => {
        // The load was cleared, or its engine went, while it was taken in: nothing of it is kept.
        const current = core.get().recovering && core.engineChanges().length === changes;
        if (!current) {
          const handles = [...taken.remits, ...taken.submissions, ...taken.acks].map((f) => f.handle);
          if (core.engineChanges().length === changes && handles.length)
            void core.engine().then((engine) => engine.releaseFiles(handles)).catch(() => {});
        }
        core.update((s) => (current ? loadRetaken(s, taken, core.now()) : parsingEnded(s)));
      },
      // A trap meanwhile has given the load up (above); a lost worker has named its files.
      () => core.update(parsingEnded),
    );
  });
}
