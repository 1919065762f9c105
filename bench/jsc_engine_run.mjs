// Runs of the engine's WebAssembly module in JavaScriptCore's `jsc` shell
// (jsc_engine_sequence.js: the window's calls for a load, a fresh instance a
// run), on jsc's main thread or, with `worker`, on a thread of its own with its
// own VM while the main thread does page-like work (allocating and dropping
// objects, so that its collector runs), as the window runs the engine in a
// worker beside the page; with `worker-busy` the main thread does that work
// without pause. Prints one JSON line a run: the seed, the steps
// done, the time, and on a failure whether it was a WebAssembly trap, its
// message and its stack.
// Started by bench/jsc_fault_loop.mjs:
//   jsc [JavaScriptCore options] bench/jsc_engine_run.mjs -- <module.mjs> <list of files> <seed> <runs> <main|worker|worker-busy> [inject-trap]

const [modulePath, listPath, seedText, runsText, thread, inject] = arguments;
const options = { listPath, seed: Number(seedText) >>> 0, runs: Number(runsText), inject };
const here = import.meta.url.replace(/^file:\/\//, '').replace(/[^/]*$/, '');
const sequence = `${here}jsc_engine_sequence.js`;

// The engine's module logs through console.
const consoleSetup = 'globalThis.console = { log: print, warn: printErr, error: printErr, info: print, debug: print };';
(0, eval)(consoleSetup);

if (thread === 'main') {
  load(sequence);
  const { default: createQvEngine } = await import(modulePath);
  await engineRuns(createQvEngine, options, (result) => print(JSON.stringify(result)));
} else {
  // A thread of jsc's cannot import a module: the module's text is evaluated
  // as a script there, its export made a global.
  $.agent.start(`
    ${consoleSetup}
    load(${JSON.stringify(sequence)});
    $.agent.receiveBroadcast(function () {
      const bytes = readFile(${JSON.stringify(modulePath)}, 'binary');
      let text = '';
      for (let at = 0; at < bytes.length; at += 65536) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 65536));
      text = text.replace('import.meta.url', ${JSON.stringify(JSON.stringify(`file://${modulePath}`))})
        .replace(/export default createQvEngine;?/, 'globalThis.createQvEngine = createQvEngine;');
      (0, eval)(text);
      engineRuns(createQvEngine, ${JSON.stringify(options)}, (result) => $.agent.report(JSON.stringify(result)))
        .catch((error) => $.agent.report(JSON.stringify({ ok: false, trap: false, error: String(error), stack: String(error?.stack ?? '') })))
        .finally(() => { $.agent.report('done'); $.agent.leaving(); });
    });`);
  $.agent.broadcast(new SharedArrayBuffer(8));
  // The page's side: short bursts of allocation (records made, written as
  // text and dropped), between which it looks for the engine's reports.
  let kept = [];
  for (;;) {
    const report = $.agent.getReport();
    if (report === 'done') break;
    if (report !== null) {
      print(report);
      continue;
    }
    const records = [];
    for (let i = 0; i < 2000; i++) records.push({ id: `row-${i}`, amount: i * 1.5, codes: [i % 7, i % 11], note: 'x'.repeat(i % 32) });
    kept.push(JSON.stringify(records));
    if (kept.length > 20) kept = [];
    if (thread === 'worker') $.agent.sleep(1);
  }
}
