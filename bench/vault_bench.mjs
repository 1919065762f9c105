// The encrypted vault with a large state in Debian's Chromium: 50 workspaces
// holding 100,000 work items in all, saved (first save, then a save over the
// stored record, as the automatic save does) and unlocked (read, decrypt,
// JSON), each timed in the page. The vault module is built by Vite into a small
// page of its own and served on the loopback interface.
//
//   node bench/vault_bench.mjs [workspaces] [items] [rounds]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const desktop = fileURLToPath(new URL('../desktop/', import.meta.url));
const need = createRequire(join(desktop, 'package.json'));
const { build } = await import(pathToFileURL(need.resolve('vite')).href);
const { chromium } = need('playwright-core');
const { startServer } = await import('../scripts/serve-web.mjs');

const [workspaces = 50, items = 100000, rounds = 5] = process.argv.slice(2).map(Number);
const vault = join(desktop, 'src/app/vault/vault.ts');
const work = mkdtempSync(join(tmpdir(), 'qv-vault-bench-'));
writeFileSync(
  join(work, 'index.html'),
  '<!doctype html><html><head><meta charset="UTF-8"><link rel="icon" href="data:,"><script type="module" src="./main.ts"></script></head><body></body></html>',
);
writeFileSync(
  join(work, 'main.ts'),
  `import { saveVault, loadVault, wipeVault } from ${JSON.stringify(vault)};
const statuses = ['todo', 'confirmed', 'appealed', 'rebilled', 'written_off', 'recovered'];
const types = ['underpayment', 'denial', 'downcode', 'ghost_ar', 'partial_denial'];
function bigState(workspaceCount, itemCount) {
  const list = [];
  const per = Math.ceil(itemCount / workspaceCount);
  for (let w = 0; w < workspaceCount; w++) {
    const entries = {};
    for (let i = 0; i < per && w * per + i < itemCount; i++) {
      const n = w * per + i;
      const key = [types[n % 5], 'BLUE CROSS BLUE SHIELD OF ' + (n % 40), 'PCN' + (100000 + n), '9921' + (n % 6), '2024-0' + (1 + (n % 9)) + '-1' + (n % 10)].join('|');
      entries[key] = {
        status: statuses[n % 6],
        ...(n % 3 === 0 ? { note: 'Called payer, reference #' + n + ', awaiting reprocessing' } : {}),
        ...(n % 4 === 0 ? { confirmedCents: 1000 + n } : {}),
        ...(n % 6 === 5 ? { recoveredCents: 900 + n } : {}),
        updatedAt: '2024-05-0' + (1 + (n % 9)) + 'T12:34:56.789Z',
      };
    }
    list.push({
      id: w === 0 ? 'default' : 'ws-' + (1700000000000 + w),
      name: 'Client practice ' + w,
      tin: String(100000000 + w),
      items: entries,
      settings: { ghostDays: 30, minSamples: 5, lookbackDays: 365, rules: [{ pattern: 'Aetna', appealDays: 180, timelyFilingDays: 90 }] },
      feeSchedule: Array.from({ length: 40 }, (_, k) => ({ id: 'fs-' + k, payer: '*', procedure: String(99201 + k), allowedCents: 10000 + k })),
      mpfs: { enabled: false, qpp: false, locality: 'National average (1.000 / 1.000 / 1.000)', workGpci: 1, peGpci: 1, mpGpci: 1, facility: false },
      exportLayouts: [],
      snapshots: [],
    });
  }
  return { v: 2, activeWorkspaceId: 'default', workspaces: list, csvTemplates: [] };
}
window.qvBench = async (workspaceCount, itemCount) => {
  const state = bigState(workspaceCount, itemCount);
  const pass = 'a long benchmark passphrase';
  await wipeVault();
  let t = performance.now();
  await saveVault(pass, state);
  const firstSave = performance.now() - t;
  t = performance.now();
  await saveVault(pass, state);
  const save = performance.now() - t;
  t = performance.now();
  const back = await loadVault(pass);
  const unlock = performance.now() - t;
  const ok = back.workspaces.length === workspaceCount && back.workspaces.reduce((s, w) => s + Object.keys(w.items).length, 0) === itemCount;
  await wipeVault();
  return { firstSave, save, unlock, ok, bytes: JSON.stringify(state).length };
};
`,
);

try {
  await build({
    configFile: false,
    logLevel: 'error',
    root: work,
    base: './',
    build: { outDir: join(work, 'dist'), target: 'es2022' },
  });
  const server = await startServer(0, '127.0.0.1', join(work, 'dist'));
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const runs = [];
    for (let r = 0; r < rounds; r++) {
      const run = await page.evaluate(([w, i]) => window.qvBench(w, i), [workspaces, items]);
      if (!run.ok) throw new Error('the unlocked state differs from the saved one');
      runs.push(run);
    }
    const median = (key) => runs.map((x) => x[key]).sort((a, b) => a - b)[Math.floor(runs.length / 2)];
    const mb = (runs[0].bytes / 1e6).toFixed(1);
    console.log(`vault in Chromium: ${workspaces} workspaces, ${items} work items, ${mb} MB of JSON, median of ${rounds}`);
    console.log(`  first save ${median('firstSave').toFixed(0)} ms · save ${median('save').toFixed(0)} ms · unlock ${median('unlock').toFixed(0)} ms`);
  } finally {
    await browser.close();
    server.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
