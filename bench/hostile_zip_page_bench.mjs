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
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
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

const folder = mkdtempSync(join(tmpdir(), 'qv-hostile-page-'));
const normal = join(folder, 'normal.835');
writeFileSync(
  normal,
  'ISA*00*          *00*          *ZZ*PAYER          *ZZ*PAYEE          *240301*1200*^*00501*000000001*0*P*:~' +
    'GS*HP*PAYER*PAYEE*20240301*1200*1*X*005010X221A1~ST*835*0001~BPR*I*100*C*CHK************20240301~' +
    'TRN*1*12345*1999999999~N1*PR*PAYER~N1*PE*CLINIC*XX*1234567893~CLP*PCN1*1*150*100**12*ICN1~' +
    'CAS*CO*45*50~SE*9*0001~GE*1*1~IEA*1*000000001~',
);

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
  rmSync(folder, { recursive: true, force: true });
}
