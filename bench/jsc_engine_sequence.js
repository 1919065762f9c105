// The window's calls for a load from the command line, made on a fresh
// instance of the engine's module, as a classic script that jsc_engine_run.mjs
// loads on its main thread or on a thread of its own (as the window runs the
// engine in a worker): a fresh instance, the analysis tables, five intake
// batches of the files, the tax-ID filter, the kept analysis and the
// redactor's reset and seeding, with the engine worker's warm-up rounds at
// points drawn from the seed (the worker runs them whenever the page is
// quiet, so they fall anywhere). jsc has neither TextEncoder/TextDecoder nor
// console; the few pieces it needs are here.
'use strict';

(() => {
  // Warm-up rounds of the engine worker, and files per intake call.
  const WARM_UP_ROUNDS = 6;
  const BATCHES = 5;
  // The date the analysis takes as today: fixed, so that every run's answers are alike.
  const TODAY = '2024-07-31';

  /** A small seeded generator (mulberry32): the same seed gives the same run. */
  function generator(state) {
    return () => {
      state = (state + 0x6d2b79f5) >>> 0;
      let t = state;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  function utf8Encode(text) {
    const out = [];
    for (const ch of text) {
      let c = ch.codePointAt(0);
      if (c < 0x80) out.push(c);
      else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
      else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
      else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    }
    return Uint8Array.from(out);
  }

  function utf8Decode(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ) {
      const b = bytes[i++];
      let c;
      if (b < 0x80) c = b;
      else if (b < 0xe0) c = ((b & 31) << 6) | (bytes[i++] & 63);
      else if (b < 0xf0) c = ((b & 15) << 12) | ((bytes[i++] & 63) << 6) | (bytes[i++] & 63);
      else c = ((b & 7) << 18) | ((bytes[i++] & 63) << 12) | ((bytes[i++] & 63) << 6) | (bytes[i++] & 63);
      text += String.fromCodePoint(c);
    }
    return text;
  }

  /** FNV-1a of the bytes, as 8 hex digits: runs whose answers differ show it. */
  function digest(bytes, hash = 0x811c9dc5) {
    for (let i = 0; i < bytes.length; i++) hash = Math.imul(hash ^ bytes[i], 0x01000193) >>> 0;
    return hash;
  }

  /** One run in a fresh instance of the module. */
  async function runOnce(createQvEngine, files, seed, inject) {
    const result = { seed, steps: [], ok: false };
    let answers = 0x811c9dc5;
    const started = preciseTime();
    try {
      // The sequence reads plain 835 files: the deflate codec (imported by the
      // engine for zips) is never called, so none is installed.
      const m = await createQvEngine({});
      result.instantiateMs = Math.round((preciseTime() - started) * 1000);

      /** Calls `qv_<entry>` as the facade does; answers the body's text, raises an engine error's. */
      function call(entry, args, payload) {
        const a = args === undefined ? null : utf8Encode(JSON.stringify(args));
        const argsPtr = a ? m._malloc(a.length) >>> 0 : 0;
        if (a) m.HEAPU8.set(a, argsPtr);
        let payloadPtr = 0;
        let payloadLength = 0;
        if (payload) {
          payloadLength = payload.reduce((sum, chunk) => sum + chunk.length, 0);
          payloadPtr = m._malloc(Math.max(1, payloadLength)) >>> 0;
          let at = payloadPtr;
          for (const chunk of payload) {
            m.HEAPU8.set(chunk, at);
            at += chunk.length;
          }
        }
        try {
          const response = m[`_qv_${entry}`](argsPtr, a ? a.length : 0, payloadPtr, payloadLength) >>> 0;
          if (response === 0) throw new Error(`${entry}: out of memory`);
          const status = m._qv_response_status(response);
          const data = m._qv_response_data(response) >>> 0;
          const body = m.HEAPU8.subarray(data, data + (m._qv_response_size(response) >>> 0));
          if (entry === 'analyze_keep' || entry === 'intake_files') answers = digest(body, answers);
          const text = utf8Decode(body);
          m._qv_response_free(response);
          if (status !== 0) throw new Error(`${entry}: ${text}`);
          return JSON.parse(text);
        } finally {
          if (argsPtr) m._free(argsPtr);
          if (payloadPtr) m._free(payloadPtr);
        }
      }

      let tables;
      const remits = [];
      let isolated;
      let overview;
      const perBatch = Math.ceil(files.length / BATCHES);
      const steps = [
        ['analysis_tables', () => (tables = call('analysis_tables'))],
        ...Array.from({ length: BATCHES }, (_, b) => [
          `intake_files ${b + 1}`,
          () => {
            const part = files.slice(b * perBatch, (b + 1) * perBatch);
            const args = { files: part.map((f) => ({ name: f.name, size: f.bytes.length })), progress: false };
            for (const entry of call('intake_files', args, part.map((f) => f.bytes))) {
              if (entry.type !== '835') throw new Error(`intake_files: ${entry.name} came back as ${entry.type}: ${entry.message ?? ''}`);
              remits.push(entry.file.handle);
            }
          },
        ]),
        ['filter_by_tin', () => (isolated = call('filter_by_tin', { remits, subs: [], tin: '', includeUnknownTin: false }))],
        [
          'analyze_keep',
          () => {
            const options = { today: TODAY, ghostDays: 30, minSamples: 5, lookbackDays: 365, customRules: [], feeSchedule: [], mpfs: tables.defaultMpfsSettings };
            overview = call('analyze_keep', { remits: isolated.remits.map((r) => r.handle), submissions: [], acks: [], options });
          },
        ],
        [
          'redactor_reset',
          () => {
            call('redactor_reset', { enabled: false });
            call('redactor_seed', { remits: isolated.remits.map((r) => r.handle), subs: [] });
          },
        ],
      ];
      // The warm-up rounds fall before, between and after the page's calls.
      const random = generator(seed);
      const warmUps = Array.from({ length: WARM_UP_ROUNDS }, () => Math.floor(random() * (steps.length + 1))).sort((a, b) => a - b);
      const trapAt = inject === 'inject-trap' ? Math.floor(random() * steps.length) : -1;
      const plan = [];
      for (let i = 0; i <= steps.length; i++) {
        for (const at of warmUps) if (at === i) plan.push(['warm_up', () => call('warm_up', {})]);
        // A read far past the engine's memory, to show that the loop counts a trap and names its stack.
        if (i === trapAt) plan.push(['injected trap', () => m._qv_response_status(0xfffffff0)]);
        if (i < steps.length) plan.push(steps[i]);
      }
      for (const [name, run] of plan) {
        result.step = name;
        // On stderr too: a process that dies in a step (a crash of jsc) leaves no result, but this line.
        printErr(`seed ${seed}: ${name}`);
        run();
        result.steps.push(name);
      }
      delete result.step;
      const summary = overview.summary;
      if (summary.files !== files.length || summary.payments !== files.length)
        throw new Error(`analyze_keep: ${summary.files} files and ${summary.payments} payments, not ${files.length}`);
      result.claims = summary.claims;
      result.answers = answers.toString(16).padStart(8, '0');
      result.ok = true;
    } catch (error) {
      result.trap = error instanceof WebAssembly.RuntimeError;
      result.error = `${error?.name ?? 'Error'}: ${error?.message ?? error}`;
      result.stack = String(error?.stack ?? '');
    }
    result.ms = Math.round((preciseTime() - started) * 1000);
    return result;
  }

  /** The files of the list (one path a line), read once for every run. */
  function readFiles(listPath) {
    const paths = utf8Decode(readFile(listPath, 'binary')).split('\n').filter(Boolean);
    return paths.map((path) => ({ name: path.slice(path.lastIndexOf('/') + 1), bytes: readFile(path, 'binary') }));
  }

  /**
   * Makes `runs` runs from `seed` on, each in a fresh instance, and hands each
   * result to `report`; a trap ends them (the process's engine is not to be
   * trusted after it).
   */
  globalThis.engineRuns = async function (createQvEngine, { listPath, seed, runs, inject }, report) {
    const files = readFiles(listPath);
    for (let i = 0; i < runs; i++) {
      const result = await runOnce(createQvEngine, files, (seed + i) >>> 0, inject);
      report(result);
      if (result.trap) break;
    }
  };
})();
