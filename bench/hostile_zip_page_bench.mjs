// A hostile zip chosen into the built page in Debian's Chromium (desktop form,
// the shell's IPC stood in by a test double), as a user would drop it: the time
// from choosing it until the error box shows its last line, the engine
// worker's WebAssembly memory and the renderer's resident memory then, and both
// again once a normal 835 file was chosen after it (what the hostile batch left
// held for the rest of the session). An archive with a bound is checked
// against it (the process ends with status 1 when one is passed).
//
//   node bench/hostile_zip_page_bench.mjs [--tree DIR] <archive.zip> <line the error box shows last>
//
// --tree serves another checkout's built page (its desktop/dist), so two trees
// are measured by the same code.
import { statSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { benchPage, engineMemory, hookEngineMemory, launchChromium, mb, rendererMemory, serveTree } from './page_bench_tools.mjs';

const { values: options, positionals } = parseArgs({ allowPositionals: true, options: { tree: { type: 'string' } } });
const [archive, lastLine] = positionals;
if (!archive || !lastLine) {
  console.error('usage: node bench/hostile_zip_page_bench.mjs [--tree DIR] <archive.zip> <line the error box shows last>');
  process.exit(2);
}
const tree = resolve(options.tree ?? new URL('..', import.meta.url).pathname);
const MiB = 2 ** 20;
// Refused well under a second; the engine's memory stays within what it
// reserves ahead of a batch (a few bytes per input byte) and the renderer
// within a few hundred MiB.
const bounds = {
  'budget-8x500mb-declared-1kb.zip': { ms: 1000, wasm: 8 * statSync(archive).size + 64 * MiB, renderer: 600 * MiB },
};

// A normal 835 file chosen after the hostile one.
const normal = fileURLToPath(new URL('../desktop/tests/fixtures/remit_full.835', import.meta.url));

const server = await serveTree(tree);
const browser = await launchChromium();
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await hookEngineMemory(context);
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  await page.addInitScript(benchPage, { quietMs: 250 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  await page.locator('html[data-shell="desktop"]').waitFor({ state: 'attached' });
  const chooser = page.getByTestId('file-chooser');
  // The engine worker is loaded once the page offers to read files; its memory before anything is read.
  const wasmStart = await engineMemory(page);
  const rendererStart = rendererMemory();

  const started = Date.now();
  await chooser.setInputFiles(archive);
  await page.getByRole('alert').filter({ hasText: lastLine }).waitFor({ timeout: 120_000 });
  const ms = Date.now() - started;
  const wasm = await engineMemory(page);
  const renderer = rendererMemory();
  const lines = await page.getByRole('alert').locator('p').count();

  await chooser.setInputFiles(normal);
  await page.getByTestId('toolbar-counts').filter({ hasText: /^1 ERA file/ }).waitFor({ timeout: 60_000 });
  const wasmAfter = await engineMemory(page);
  const rendererAfter = rendererMemory();

  console.log(`tree ${tree}`);
  console.log(`${basename(archive)}, ${(statSync(archive).size / 1e6).toFixed(1)} MB: the error box's ${lines} lines after ${ms} ms`);
  console.log(`  engine memory ${mb(wasmStart)} MiB before, ${mb(wasm)} MiB then, ${mb(wasmAfter)} MiB after a normal 835 file`);
  console.log(`  renderer      ${mb(rendererStart)} MiB before, ${mb(renderer)} MiB then, ${mb(rendererAfter)} MiB after a normal 835 file`);
  const bound = bounds[basename(archive)];
  if (bound) {
    const ok = ms <= bound.ms && Math.max(wasm, wasmAfter) <= bound.wasm && Math.max(renderer, rendererAfter) <= bound.renderer;
    console.log(`  bound: ${ok ? 'within' : 'PASSED'} ${bound.ms} ms, engine ${mb(bound.wasm)} MiB, renderer ${mb(bound.renderer)} MiB`);
    if (!ok) process.exitCode = 1;
  }
  await context.close();
} finally {
  await browser.close();
  server.close();
}
