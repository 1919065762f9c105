// The real desktop window, driven through WebKitWebDriver: files from the
// command line (as many as the queue holds) and from a second launch reach the
// page through the incoming queue and are analysed there, the IPC bridge refuses requests without the process's key, the page
// runs under the policy served with it, and the window's state and the page's
// storage survive a restart. Run by run.sh under Xvfb and a D-Bus session.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, realpathSync, rmSync, statSync } from 'node:fs';
import { basename, join, relative } from 'node:path';
import {
  ack, answer, app, closeApp, dataFolder, dist, fixture, fixtures, launchedApps, nameOwner, nextDialog, ownerPid, poll, projectFixture, remit, root, shippedApp,
  sleep, startApp, startDriver, stopDriver, webProcessesOf,
} from './harness.mjs';

const stateFile = join(dataFolder, '.window-state.json');

before(startDriver);
after(stopDriver);

test('files on the command line reach the page, which reads each once and analyses them', async () => {
  const first = projectFixture('remit_full.835');
  const second = projectFixture('two_clients.835');
  const session = await startApp(['--unknown-option', first, join(fixtures, 'missing.835'), fixtures, second]);
  try {
    assert.equal(await session.run('return location.href'), 'app://localhost/index.html');
    assert.equal(await session.run('return document.title'), 'Quorvane');
    // The process keeps its own name (nothing renames it after its main thread).
    // (Only the application this test launched is looked at.)
    const names = launchedApps().map((launched) => launched.comm);
    assert.deepEqual(names, [basename(app).slice(0, 15)]);

    // The page pulls the queue when it starts, reads both files and analyses them.
    await session.waitForText('Opened remit_full.835, two_clients.835');
    const shown = await session.waitForText(/2 ERA files · [1-9]\d* payments · [1-9]\d* claims/);
    assert.ok(!shown.includes('missing.835'));
    await session.screenshot('window-with-command-line-files');
    assert.deepEqual(await session.invoke('take_incoming', {}), []);
    // Each queued path is readable once, and the page has read them.
    await assert.rejects(session.readIncoming(realpathSync(first)), /not allowed/);
    // What the page read it may read again (to take it in after its engine was replaced), and nothing else.
    const again = await session.runAsync(
      `return (await window.__QUORVANE_IPC__.invoke('reread_incoming', { path: args[0] })).length;`,
      realpathSync(first),
    );
    assert.equal(again, readFileSync(first).length);
    await assert.rejects(session.invoke('reread_incoming', { path: '/etc/passwd' }), /not allowed/);
    await assert.rejects(session.invoke('read_incoming', { path: 5 }), /invalid args `path` for command `read_incoming`/);
    await assert.rejects(session.invoke('Take_incoming', {}), /Command Take_incoming not found/);

    // Without the process's key (or with another) the bridge refuses.
    const statuses = await session.runAsync(`
      const ask = (headers) => fetch('ipc://localhost/take_incoming', { method: 'POST', body: '{}', headers })
        .then((r) => r.status, (e) => 'failed: ' + e);
      return [await ask({ 'content-type': 'application/json' }),
              await ask({ 'content-type': 'application/json', 'x-ipc-key': 'AAAAAAAAAAAAAAAAAAAA' })];`);
    assert.deepEqual(statuses, [403, 403]);

    // Navigation away from the application's origin is ignored.
    await session.run("location.href = 'https://example.com/'; return null;");
    await sleep(500);
    assert.equal(await session.run('return location.href'), 'app://localhost/index.html');
  } finally {
    await closeApp(session);
  }
});

test('500 files on the command line, as many as the queue holds, all reach the page and are analysed', async () => {
  // Distinct copies of a small remittance; no time limit beyond the suite's.
  const source = readFileSync(projectFixture('remit_full.835'));
  const paths = Array.from({ length: 500 }, (_, i) => fixture(`month/era${String(i).padStart(3, '0')}.835`, source));
  const session = await startApp(paths);
  try {
    await session.waitForText('Opened era000.835, era001.835, era002.835…');
    const shown = await session.waitForText(/500 ERA files · 500 payments · [1-9]\d* claims/);
    assert.ok(!shown.includes('more files'));
    assert.deepEqual(await session.invoke('take_incoming', {}), []);
    await assert.rejects(session.readIncoming(realpathSync(paths[499])), /not allowed/);
  } finally {
    await closeApp(session);
  }
});

test('the page runs under the policy served with index.html', async () => {
  const session = await startApp([]);
  try {
    // A drop is read up to 200 files (the shell's own ways take 500).
    await session.waitForText('Up to 200 files per drop');
    const policy = await session.runAsync(`
      const seen = new Promise((done) => document.addEventListener('securitypolicyviolation',
        (event) => done(event.originalPolicy), { once: true }));
      await fetch('https://example.invalid/').catch(() => {});
      return seen;`);

    const directives = JSON.parse(readFileSync(join(root, 'config/content_security_policy.json'), 'utf8'));
    const hash = (bytes) => `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;
    const files = [];
    const walk = (dir) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (entry.isDirectory()) walk(path);
        else files.push('/' + relative(dist, path));
      }
    };
    walk(dist);
    const scriptHashes = files
      .sort()
      .filter((f) => f.endsWith('.js'))
      .map((f) => hash(readFileSync(join(dist, f))));
    const page = readFileSync(join(dist, 'index.html'), 'utf8');
    for (const m of page.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)) {
      if (m[1].length) scriptHashes.push(hash(Buffer.from(m[1])));
    }
    const expected = Object.entries(directives)
      .map(([name, sources]) => (name === 'script-src' ? [name, sources, ...scriptHashes] : [name, sources]).join(' '))
      .join('; ');
    assert.equal(policy, expected);
    assert.ok(scriptHashes.length >= 2);

    // The inline pre-paint script runs because its hash is listed.
    await session.run("localStorage.setItem('color-scheme', 'dark'); return null;");
    await session.call('POST', '/refresh', {});
    await poll('the reloaded page', () => session.run("return document.readyState === 'complete'"));
    assert.equal(await session.run('return document.querySelector(\'meta[name="color-scheme"]\').content'), 'dark');
    await session.run("localStorage.removeItem('color-scheme'); return null;");
  } finally {
    await closeApp(session);
  }
});

// The web processes of the application this test launched.
function webProcesses() {
  const [launched] = launchedApps();
  return launched ? webProcessesOf(launched.pid) : [];
}

test('a web process that crashed leaves the window asking to reload it or quit', async () => {
  for (const reload of [true, false]) {
    const session = await startApp([]);
    try {
      await session.waitForText('Up to 200 files per drop');
      const [crashed] = await poll('the window\'s web process', () => webProcesses().length && webProcesses());
      process.kill(crashed.pid, 'SIGKILL');
      const dialog = await nextDialog();
      assert.equal(dialog.title, 'The window stopped');
      assert.equal(dialog.message, "Quorvane's window stopped unexpectedly. The files you had loaded are closed: reload the window and load them again.");
      assert.deepEqual(dialog.buttons, ['Reload', 'Quit']);
      answer(dialog, { button: reload ? 0 : 1 });
      if (reload) {
        // A new web process loads the page (the driver's session ended with the old one).
        await poll('a new web process', () => webProcesses().some((web) => web.pid !== crashed.pid));
        process.kill(await ownerPid(await nameOwner()), 'SIGTERM');
      }
      await poll('the application to end', async () => (await nameOwner()) === null);
    } finally {
      await closeApp(session);
    }
  }
});

test('a second launch and files opened with the application reach the running window', async () => {
  const third = fixture('third.999', ack);
  const session = await startApp([]);
  try {
    await session.run(`window.__events = [];
      window.__QUORVANE_IPC__.listen('quorvane://incoming', (e) => window.__events.push(e.event)); return null;`);
    // A relative name, resolved against the second launch's own directory.
    const second = spawn(shippedApp, ['third.999', '-x'], { cwd: fixtures, stdio: 'inherit' });
    const code = await new Promise((done) => second.on('exit', done));
    assert.equal(code, 0);
    await poll('the incoming event', () => session.run('return window.__events.length > 0'));
    assert.deepEqual(await session.run('return window.__events'), ['quorvane://incoming']);
    await session.waitForText('Opened third.999');
    await assert.rejects(session.readIncoming(realpathSync(third)), /not allowed/);
    await session.screenshot('window-after-second-launch');

    // Files opened with the application arrive as URLs; web addresses are skipped.
    const opened = fixture('opened remit.835', remit);
    const url = 'file://' + opened.split('/').map(encodeURIComponent).join('/');
    const call = spawn('gdbus', ['call', '--session', '--dest', 'com.quorvane.desktop', '--object-path',
      '/com/quorvane/desktop', '--method', 'org.freedesktop.Application.Open',
      `['https://example.com/x.835', '${url}']`, '{}'], { stdio: 'inherit' });
    assert.equal(await new Promise((done) => call.on('exit', done)), 0);
    await poll('the second incoming event', () => session.run('return window.__events.length > 1'));
    const text = await session.waitForText('Opened opened remit.835');
    assert.ok(!text.includes('x.835'));
  } finally {
    await closeApp(session);
  }
});

test('the window state and the page storage survive a restart', async () => {
  rmSync(stateFile, { force: true });
  let session = await startApp([]);
  try {
    // First start: the configured size, centred on the 1920 by 1080 screen.
    assert.deepEqual(await session.call('GET', '/window/rect'), { x: 280, y: 100, width: 1360, height: 880 });
    // Never smaller than the minimum size.
    const small = await session.call('POST', '/window/rect', { width: 500, height: 300 });
    assert.equal(small.width, 960);
    assert.equal(small.height, 620);
    await session.call('POST', '/window/rect', { x: 50, y: 60, width: 1100, height: 700 });
    await session.runAsync(`
      localStorage.setItem('kept', 'across restarts');
      const db = await new Promise((done, fail) => {
        const open = indexedDB.open('restart-test', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('values');
        open.onsuccess = () => done(open.result);
        open.onerror = () => fail(open.error);
      });
      await new Promise((done, fail) => {
        const tx = db.transaction('values', 'readwrite');
        tx.objectStore('values').put('stored', 'key');
        tx.oncomplete = done;
        tx.onerror = () => fail(tx.error);
      });
      db.close();`);
  } finally {
    await closeApp(session);
  }
  await poll('the window-state file', () => existsSync(stateFile) && statSync(stateFile).size > 0);
  const saved = JSON.parse(readFileSync(stateFile, 'utf8')).main;
  assert.deepEqual(
    { width: saved.width, height: saved.height, x: saved.x, y: saved.y, maximized: saved.maximized },
    { width: 1100, height: 700, x: 50, y: 60, maximized: false },
  );

  session = await startApp([]);
  try {
    assert.deepEqual(await session.call('GET', '/window/rect'), { x: 50, y: 60, width: 1100, height: 700 });
    const stored = await session.runAsync(`
      const db = await new Promise((done, fail) => {
        const open = indexedDB.open('restart-test', 1);
        open.onsuccess = () => done(open.result);
        open.onerror = () => fail(open.error);
      });
      const value = await new Promise((done, fail) => {
        const get = db.transaction('values').objectStore('values').get('key');
        get.onsuccess = () => done(get.result);
        get.onerror = () => fail(get.error);
      });
      db.close();
      return [localStorage.getItem('kept'), value];`);
    assert.deepEqual(stored, ['across restarts', 'stored']);
    assert.deepEqual(await session.invoke('take_incoming', {}), []);
  } finally {
    await closeApp(session);
  }
});
