// The 835 remittance parser of the engine.
import type { EngineCore } from './core';
import type { Parse835Options, RemitFile } from './remit_types';

export function remitApi(core: EngineCore) {
  return {
    /** Parses one 835 file; raises an X12FatalError when it is not one. */
    parse835: (text: string, name: string, options: Parse835Options): RemitFile =>
      core.json('parse835', { name, ...options }, text),
  };
}
