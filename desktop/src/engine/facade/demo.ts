// The synthetic sample files.
import type { EngineCore } from './core';
import type { DemoFileSet } from './format_types';

/** Today's date in UTC, YYYY-MM-DD. */
export function utcToday(): string {
  return new Date().toISOString().slice(0, 10);
}

export function demoApi(core: EngineCore) {
  return {
    /** The four sample files for `today` (default: the current UTC date). */
    buildDemoFiles: (today: string = utcToday()): DemoFileSet => core.json('build_demo_files', { today }),
  };
}
