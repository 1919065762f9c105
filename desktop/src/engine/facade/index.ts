// The engine facade: `await loadEngine()` gives one object whose functions take
// and return plain records. The module is loaded once per page or worker.
import createQvEngine from '../wasm/qv_engine.mjs';
import { EngineCore } from './core';
import { ingestApi } from './ingest';
import { codesApi } from './codes';
import { remitApi } from './remit';
import { fflateCodec } from '../wasm/codec.mjs';
import { formatsApi } from './formats';
import { csvImportApi } from './csv_import';
import { demoApi } from './demo';
import { parseBatchApi } from './parse_batch';
import { storeApi } from './store';
import { analysisApi } from './analysis';
import { bankApi } from './bank';
import { phiRedactorApi } from './phi_redactor';
import { tinIsolationApi } from './tin_isolation';
import { ackLinkApi } from './ack_link';
import { exportsApi } from './exports';
import { reportsApi } from './reports';
import { intakeApi } from './intake';
import { tourApi } from './tour';
import { viewQueriesApi } from './view_queries';
import { paymentQueriesApi } from './payment_queries';

export { EngineError, isClaimNotAmongFiles, isEngineTrap, isMoneyError, isX12FatalError } from './errors';
export { readJsonText, type JsonText } from './json_text';
export type { Adopted, EngineHandle } from './store';
export type * from './types';
export type * from './codes_types';
export type * from './remit_types';
export type * from './format_types';
export type * from './analysis_types';
export type { AnalysisFiles } from './analysis';
export type * from './bank';
export type * from './phi_redactor';
export type * from './tin_isolation';
export type * from './ack_link';
export type * from './exports';
export type * from './reports';
export type * from './intake';
export type * from './view_queries_types';
export type * from './payment_queries_types';
export type { PaymentCardsQuery } from './payment_queries';

function buildEngine(core: EngineCore) {
  return {
    core,
    ...ingestApi(core),
    ...codesApi(core),
    ...remitApi(core),
    ...formatsApi(core),
    ...csvImportApi(core),
    ...demoApi(core),
    ...parseBatchApi(core),
    ...storeApi(core),
    ...analysisApi(core),
    ...bankApi(core),
    ...phiRedactorApi(core),
    ...tinIsolationApi(core),
    ...ackLinkApi(core),
    ...exportsApi(core),
    ...reportsApi(core),
    ...intakeApi(core),
    ...tourApi(core),
    ...viewQueriesApi(core),
    ...paymentQueriesApi(core),
  };
}

export type Engine = ReturnType<typeof buildEngine>;

let loading: Promise<Engine> | undefined;

/** A fresh engine instance of its own (its own memory), as after a trap of another. */
export function createEngine(): Promise<Engine> {
  // The engine imports its raw deflate codec from here (deflate.lib.js).
  return createQvEngine({ qvCodec: fflateCodec }).then((module) => buildEngine(new EngineCore(module)));
}

/** The engine instance of this page or worker, loaded once. */
export function loadEngine(): Promise<Engine> {
  loading ??= createEngine();
  return loading;
}
