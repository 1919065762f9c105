// Files reaching the page without the command line: a watched folder that
// survives a restart, the open-files and import-folder dialogs, a second
// launch whose files are not all readable, each taken in by the page; and
// exports leaving it through the save dialog. The native dialogs are answered
// by the test (QV_TEST_DIALOGS).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, realpathSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  ack, activate, answer, claims, closeApp, dataFolder, fixture, fixtures, nextDialog, noDialogShown, poll, projectFixture,
  remit, resize, root, shippedApp, sleep, startApp, startDriver, stopDriver,
} from './harness.mjs';

const watchFile = join(dataFolder, 'watch-folder.txt');

before(startDriver);
after(stopDriver);

async function incomingEvent(session, count) {
  await poll('the incoming event', async () => (await session.events()).length >= count);
}

test('a file dropped into the watched folder arrives on its own, also after a restart', async () => {
  const folder = join(fixtures, 'watched');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'present.835'), remit);
  const canonical = realpathSync(folder);

  let session = await startApp([]);
  try {
    assert.equal(await session.invoke('watch_get', {}), null);
    await assert.rejects(session.invoke('watch_set', { path: 'watched' }), /^Error: Choose an existing folder\.$/);
    assert.equal(await session.invoke('watch_set', { path: folder + '/' }), canonical);
    assert.equal(await session.invoke('watch_get', {}), canonical);
    assert.equal(readFileSync(watchFile, 'utf8'), canonical);

    await session.listen('quorvane://incoming');
    writeFileSync(join(folder, 'dropped.835'), readFileSync(projectFixture('remit_full.835')));
    await incomingEvent(session, 1);
    // The page takes it in; the file that was there before the folder was chosen does not come.
    const text = await session.waitForText('1 new file imported from your watch folder: dropped.835');
    assert.ok(!text.includes('present.835'));
    await session.waitForText(/1 ERA file · [1-9]\d* payments/);
    await session.screenshot('window-after-watched-file');
    await assert.rejects(session.readIncoming(join(canonical, 'dropped.835')), /not allowed/);
  } finally {
    await closeApp(session);
  }

  session = await startApp([]);
  try {
    assert.equal(await session.invoke('watch_get', {}), canonical);
    await session.listen('quorvane://incoming');
    writeFileSync(join(folder, 'after restart.999'), ack);
    await incomingEvent(session, 1);
    await session.waitForText('1 new file imported from your watch folder: after restart.999');
    assert.equal(await session.invoke('watch_set', { path: null }), null);
    assert.equal(existsSync(watchFile), false);
  } finally {
    await closeApp(session);
  }
});

test('the open-files and import-folder dialogs queue what was chosen', async () => {
  const a = fixture('picked/a.835', remit);
  const b = fixture('picked/b.837', claims);
  fixture('import/B.835', remit);
  fixture('import/C/c.999', ack);
  fixture('import/a.835', remit);
  fixture('import/notes.txt', 'no transaction');
  fixture('import/.hidden.835', remit);
  const imported = realpathSync(join(fixtures, 'import'));

  const session = await startApp([]);
  try {
    await session.listen('quorvane://incoming');
    assert.equal(await session.invoke('open_files_dialog', {}), null);
    const open = await nextDialog();
    assert.deepEqual(
      { kind: open.kind, title: open.title, multiple: open.multiple, filter: open.filter },
      {
        kind: 'open',
        title: 'Open 835 / 837 / 277CA / 999 / PM CSV files',
        multiple: true,
        filter: {
          name: 'EDI & Billing Files',
          extensions: ['835', '837', '277', '999', 'era', 'edi', 'x12', 'txt', 'zip', 'csv', 'dat', 'ack', 'rsp'],
        },
      },
    );
    answer(open, { paths: [b, a] });
    await incomingEvent(session, 1);
    await session.waitForText('Opened b.837, a.835');

    // Cancelled: nothing.
    await session.invoke('open_files_dialog', {});
    answer(await nextDialog(), { cancel: true });

    assert.equal(await session.invoke('import_folder_dialog', {}), null);
    const folder = await nextDialog();
    assert.equal(folder.kind, 'folder');
    assert.equal(folder.title, 'Import existing 835 / 837 / 277CA / 999 files from a folder');
    assert.equal(folder.filter, null);
    answer(folder, { paths: [imported] });
    await incomingEvent(session, 2);
    await session.waitForText('Opened B.835, c.999, a.835');
    await assert.rejects(session.readIncoming(join(imported, 'C/c.999')), /not allowed/);
    await sleep(300);
    assert.equal((await session.events()).length, 2);

    // The page's own folder picker replies when the user has answered.
    const title = 'Choose the folder where your clearinghouse saves ERA / 277CA / 999 files';
    const picked = session.invoke('plugin:dialog|open', { options: { directory: true, multiple: false, title } });
    const picker = await nextDialog();
    assert.deepEqual({ kind: picker.kind, title: picker.title }, { kind: 'folder', title });
    answer(picker, { paths: [imported] });
    assert.equal(await picked, imported);
    const cancelled = session.invoke('plugin:dialog|open', { options: { directory: true, title } });
    answer(await nextDialog(), { cancel: true });
    assert.equal(await cancelled, null);
  } finally {
    await closeApp(session);
  }
});

test('a file gone before the page read it gets its error line, and a name that is not UTF-8 is read', async () => {
  const text = readFileSync(join(root, 'desktop/tests/fixtures/remit_full.835'));
  const folder = join(fixtures, 'handed');
  fixture('handed/good.835', text);
  const removed = fixture('handed/removed.835', text);
  // The name's bytes \377\376 are not UTF-8.
  writeFileSync(Buffer.concat([Buffer.from(`${folder}/odd-`), Buffer.from([0xff, 0xfe]), Buffer.from('.835')]), text);

  const session = await startApp([]);
  try {
    await session.waitForText('Drop your 835 ERAs.');
    await session.listen('quorvane://incoming');
    // The page's pulls wait until the test lets them go, so that a file can
    // go between its queuing and its reading.
    await session.run(`
      window.__pulls = new Promise((go) => (window.__letPullsGo = go));
      const send = window.fetch;
      window.fetch = async (url, init) => {
        if (String(url).endsWith('/take_incoming')) await window.__pulls;
        return send(url, init);
      };
      return null;`);
    // A second launch hands the three over, the odd name as its bytes.
    const launch = spawn('sh', ['-c', `exec "$0" good.835 removed.835 "$(printf 'odd-\\377\\376.835')"`, shippedApp], {
      cwd: folder,
      stdio: 'inherit',
    });
    assert.equal(await new Promise((done) => launch.on('exit', done)), 0);
    await poll('the incoming event', async () => (await session.events()).length > 0);
    rmSync(removed);
    await session.run('window.__letPullsGo(); return null;');

    await session.waitForText(/2 ERA files · 2 payments/);
    await session.waitForText('Opened good.835, odd-\uFFFD\uFFFD.835');
    const lines = () => session.run(`return [...document.querySelectorAll('[role=alert] p')].map((p) => p.textContent)`);
    assert.deepEqual(await lines(), ['removed.835: No such file or directory (os error 2)']);
    await session.screenshot('window-with-a-file-gone-and-an-odd-name');
  } finally {
    await closeApp(session);
  }
});

test("the page's export reaches the disk through the save dialog", async () => {
  const session = await startApp([]);
  try {
    await session.waitForText('Drop your 835 ERAs.');
    await activate('demo');
    await session.waitForText('Demo mode');
    await session.waitForText(/3 ERA files · 3 payments/);
    await session.click('Raw X12');
    const save = await nextDialog();
    const date = new Date().toISOString().slice(0, 10);
    assert.deepEqual(
      { kind: save.kind, name: save.proposedName, filter: save.filter },
      { kind: 'save', name: `quorvane_raw_original_${date}.txt`, filter: { name: 'Text', extensions: ['txt'] } },
    );
    const target = join(fixtures, 'saved-raw.txt');
    answer(save, { paths: [target] });
    await poll('the saved export', () => existsSync(target) && readFileSync(target, 'utf8').startsWith('### '));
    assert.match(readFileSync(target, "utf8"), /^### demo_northwind_era\.835\nISA\*/);
    await session.screenshot('window-with-sample-data');

    // The service-line CSV goes to the shell in the pieces the engine writes,
    // none of them larger than a piece, and the saved file is the pieces in order.
    await session.run(`window.__sent = [];
      const send = window.fetch;
      window.fetch = (url, init) => {
        window.__sent.push({
          command: decodeURIComponent(String(url).split('/').pop()),
          headers: Object.fromEntries(new Headers(init.headers)),
          bytes: init.body instanceof Uint8Array ? Array.from(init.body) : null,
        });
        return send(url, init);
      };
      return null;`);
    await session.click('CSV');
    const csvSave = await nextDialog();
    assert.equal(csvSave.proposedName, `quorvane_lines_${date}.csv`);
    const csv = join(fixtures, 'saved-lines.csv');
    answer(csvSave, { paths: [csv] });
    await poll('the saved CSV', () => existsSync(csv) && statSync(csv).size > 0);
    const sent = (await session.run('return window.__sent')).filter((r) => r.command.startsWith('save_export'));
    const pieces = sent.filter((r) => r.command === 'save_export_part');
    const offsets = pieces.map((r) => Number(r.headers['x-piece-offset']));
    assert.ok(pieces.length > 0 && pieces.every((r) => r.bytes.length > 0 && r.bytes.length <= 2 ** 21));
    assert.equal(sent.at(-1).command, 'save_export');
    assert.deepEqual([sent.at(-1).bytes.length, sent.at(-1).headers['x-export-size']], [0, String(statSync(csv).size)]);
    const ordered = pieces.map((r, i) => [offsets[i], Buffer.from(r.bytes)]).sort(([a], [b]) => a - b);
    assert.ok(readFileSync(csv).equals(Buffer.concat(ordered.map(([, bytes]) => bytes))));
    assert.match(readFileSync(csv, 'utf8'), /^\uFEFFfile,payer,payer_id,/);
  } finally {
    await closeApp(session);
  }
});

test('an export is saved under the longest name the page proposes; its failure line wraps inside the window', async () => {
  const folder = join(fixtures, 'long name');
  mkdirSync(folder, { recursive: true });
  const session = await startApp([]);
  try {
    await session.waitForText('Drop your 835 ERAs.');
    await activate('demo');
    await session.waitForText(/3 ERA files · 3 payments/);
    await resize(session, 1360, 880);
    // A layout named long enough that its CSV's name is cut to 255 bytes.
    await session.click('Custom CSV Layouts');
    await session.waitForText('Custom Export Column Layouts');
    await session.fill('input[aria-label="Template name"]', 'Quarterly posting for the clinics '.repeat(9));
    const exportLayout = async () => {
      await session.run(
        `const button = [...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Export CSV with “Quarterly'));
         if (!button) throw new Error('no export button');
         button.click(); return null;`,
      );
      return nextDialog();
    };
    const first = await exportLayout();
    const name = first.proposedName;
    assert.equal(Buffer.byteLength(name), 255);
    assert.match(name, new RegExp(`^quorvane_(quarterly_posting_for_the_clinics_)+[a-z_]*_${new Date().toISOString().slice(0, 10)}\\.csv$`));

    // A write that fails: the header's line names the file and wraps, its ✕ inside the window.
    answer(first, { paths: [join(fixtures, 'no such folder', name)] });
    const failed = await nextDialog();
    assert.deepEqual(
      { title: failed.title, message: failed.message },
      { title: 'Save failed', message: 'Could not save file: No such file or directory (os error 2)' },
    );
    await session.waitForText(`${name} was not saved: Could not save file: No such file or directory (os error 2).`);
    const fit = await session.run(
      `const dismiss = document.querySelector('header button[aria-label^="Dismiss:"]').getBoundingClientRect();
       return { page: document.documentElement.scrollWidth, window: window.innerWidth, right: dismiss.right };`,
    );
    assert.ok(fit.page <= fit.window && fit.right <= fit.window, JSON.stringify(fit));
    await session.screenshot('window-long-export-name-not-saved');

    // Saved where the dialog says, under that name; nothing else is left in the folder, and the line goes.
    answer(await exportLayout(), { paths: [join(folder, name)] });
    await poll('the saved export', () => existsSync(join(folder, name)) && statSync(join(folder, name)).size > 0);
    assert.match(readFileSync(join(folder, name), 'utf8'), /^\uFEFF/);
    assert.deepEqual(readdirSync(folder), [name]);
    await poll('the failure line to go', async () => !(await session.text()).includes('was not saved'));
  } finally {
    await closeApp(session);
  }
  rmSync(folder, { recursive: true, force: true });
});

test('the encrypted bundle is said to be exported only once its file was written', async () => {
  const session = await startApp([projectFixture('remit_full.835')]);
  const exported = 'Encrypted workspace bundle exported.';
  const name = `quorvane_vault_${new Date().toISOString().slice(0, 10)}.quorvane.json`;
  const exportBundle = async () => {
    await session.press('Export encrypted bundle');
    const save = await nextDialog();
    assert.deepEqual({ kind: save.kind, name: save.proposedName }, { kind: 'save', name });
    return save;
  };
  try {
    await session.waitForText(/1 ERA file · [1-9]\d* payments/);
    await session.press('Settings & vault');
    await session.waitForText('Encrypted local vault & team handoff (optional)');
    await session.fill('input[type="password"]', 'harbour lantern 1987');

    // While the save dialog waits for the user, nothing is said; once answered, the file is there.
    const target = join(fixtures, 'bundle', name);
    mkdirSync(join(fixtures, 'bundle'), { recursive: true });
    const save = await exportBundle();
    assert.ok(!(await session.text()).includes(exported));
    answer(save, { paths: [target] });
    await session.waitForText(exported);
    assert.equal(JSON.parse(readFileSync(target, 'utf8')).v, 1);

    // Cancelled: the card no longer claims an export, and says nothing else.
    answer(await exportBundle(), { cancel: true });
    await poll('the success line to go', async () => !(await session.text()).includes(exported));
    assert.ok(!(await session.text()).includes('Not exported.'));

    // A write that fails: the shell's dialog, the header's line and the card tell it.
    answer(await exportBundle(), { paths: [join(fixtures, 'no such folder', name)] });
    const failed = await nextDialog();
    assert.deepEqual(
      { title: failed.title, message: failed.message },
      { title: 'Save failed', message: 'Could not save file: No such file or directory (os error 2)' },
    );
    await session.waitForText('Not exported.');
    const text = await session.waitForText(`${name} was not saved: Could not save file: No such file or directory (os error 2).`);
    assert.ok(!text.includes(exported));
    await session.screenshot('window-bundle-not-exported');
  } finally {
    await closeApp(session);
  }
  rmSync(join(fixtures, 'bundle'), { recursive: true, force: true });
});

test('an export is saved where the save dialog says, and a failed save keeps the old file', async () => {
  const target = fixture('saved/abcd.csv', 'an older and much longer export that must disappear entirely');
  const session = await startApp([]);
  try {
    const bytes = 'Claim,Paid\r\nA1,12.50\r\n';
    assert.equal(await session.invokeRaw('save_export', bytes, { 'x-file-name': 'a/b:c\\d.csv' }), null);
    const save = await nextDialog();
    assert.deepEqual(
      { kind: save.kind, title: save.title, name: save.proposedName, filter: save.filter },
      { kind: 'save', title: '', name: 'abcd.csv', filter: { name: 'CSV', extensions: ['csv'] } },
    );
    answer(save, { paths: [target] });
    await poll('the saved file', () => readFileSync(target, 'utf8') === bytes);

    // A large export comes in pieces, side by side and in any order, then the
    // save that names them: the file holds them in order.
    const piece = (id, offset, text) =>
      session.invokeRaw('save_export_part', text, { 'x-export-id': id, 'x-piece-offset': String(offset) });
    const pieces = [[12, 'B2,3.00\r\n'], [0, 'Claim,Paid\r\n'], [21, 'C3,0.10\r\n']];
    assert.deepEqual(await Promise.all(pieces.map(([offset, text]) => piece('lines-1', offset, text))), [null, null, null]);
    const whole = 'Claim,Paid\r\nB2,3.00\r\nC3,0.10\r\n';
    const named = { 'x-file-name': 'lines.csv', 'x-export-id': 'lines-1', 'x-export-size': String(whole.length) };
    assert.equal(await session.invokeRaw('save_export', '', named), null);
    const piecesSave = await nextDialog();
    assert.equal(piecesSave.proposedName, 'lines.csv');
    answer(piecesSave, { paths: [target] });
    await poll('the file saved from pieces', () => readFileSync(target, 'utf8') === whole);

    await session.invokeRaw('save_export', 'x', {});
    const unnamed = await nextDialog();
    assert.equal(unnamed.proposedName, 'quorvane_export.bin');
    assert.equal(unnamed.filter, null);
    answer(unnamed, { paths: [join(fixtures, 'no such folder', 'x.bin')] });
    const failed = await nextDialog();
    assert.deepEqual(
      { kind: failed.kind, level: failed.level, title: failed.title, message: failed.message, buttons: failed.buttons },
      {
        kind: 'message',
        level: 'error',
        title: 'Save failed',
        message: 'Could not save file: No such file or directory (os error 2)',
        buttons: ['OK'],
      },
    );

    await assert.rejects(session.invoke('save_export', { bytes: [1, 2] }), /expected raw binary export payload/);
    // An export whose pieces did not all arrive is refused before any dialog.
    await piece('lines-2', 0, 'Claim,Paid\r\n');
    await assert.rejects(
      session.invokeRaw('save_export', '', { ...named, 'x-export-id': 'lines-2' }),
      /the export's pieces did not all arrive/,
    );
    // A piece larger than the page ever sends is refused (and not read whole);
    // one of the largest size is taken.
    const pieceOfSize = (id, size) => piece(id, 0, 'p'.repeat(size));
    await assert.rejects(pieceOfSize('oversized', 2 ** 21 + 1), /a piece of the export is larger than 2 MiB/);
    assert.equal(await pieceOfSize('largest', 2 ** 21), null);
    await assert.rejects(session.invoke('plugin:dialog|save', {}), /Command plugin:dialog\|save not allowed by ACL/);
    await sleep(300);
    assert.ok(noDialogShown());
    assert.deepEqual(readdirSync(join(fixtures, 'saved')), ['abcd.csv']);
  } finally {
    await closeApp(session);
  }
  rmSync(join(fixtures, 'saved'), { recursive: true, force: true });
});
