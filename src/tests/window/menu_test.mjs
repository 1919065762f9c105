// The menu bar and what reaches the system's browser: the bar drawn in the
// window itself (its widgets, as the automation build describes them), the menu's items and
// labels as the application exports them, "Load Sample Data" reaching the page,
// the Help items and the update check without a key opening pages in the
// (fake) browser, the page's URL opener limited to the product's sites, and
// the drag region asking for a window drag, the About panel with the
// application's icon, and the shipped build's own GTK dialogs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import {
  activate, browserLog, closeApp, menuText, nameOwner, noDialogShown, poll, run, shippedApp, sleep, startApp, startDriver,
  stopDriver,
} from './harness.mjs';

before(startDriver);
after(stopDriver);

test('the window draws its menu bar', async () => {
  const probe = process.env.QV_TEST_WIDGETS;
  rmSync(probe, { force: true });
  const session = await startApp([]);
  try {
    const drawn = await poll('the drawn window', () => existsSync(probe) && JSON.parse(readFileSync(probe, 'utf8')));
    assert.deepEqual(drawn.menuBar, ['Quorvane', 'File', 'Edit', 'View', 'Window', 'Help']);
    assert.ok(drawn.height > 0, `menu bar height ${drawn.height}`);
  } finally {
    await closeApp(session);
  }
});

test("the About panel shows the application's icon", async () => {
  const probe = `${process.env.QV_TEST_ABOUT}.json`;
  rmSync(probe, { force: true });
  const session = await startApp([]);
  try {
    await activate('about');
    const drawn = await poll('the drawn About panel', () => existsSync(probe) && JSON.parse(readFileSync(probe, 'utf8')));
    assert.deepEqual(drawn, { title: 'About Quorvane', logo: { width: 128, height: 128, isApplicationIcon: true } });
    // The panel as the X server shows it.
    assert.ok(existsSync(`${process.env.QV_TEST_ABOUT}.png`));
    console.log(`screenshot of the About panel: ${process.env.QV_TEST_ABOUT}.png`);
  } finally {
    await closeApp(session);
  }
});

test('the menu bar acts: sample data reaches the page, Help and updates open the browser', async () => {
  const session = await startApp([]);
  try {
    const menus = await menuText();
    for (const label of ['Quorvane', 'About Quorvane', 'File', 'Open Files…', 'Import Folder (Up to 500 ERAs)…',
      'Edit', 'View', 'Load Sample Data', 'Window', 'Help', 'Quorvane Docs', 'Security & Air-Gap Test',
      'Check for Updates…']) {
      assert.ok(menus.includes(`'${label}'`), `${label} in ${menus}`);
    }
    for (const absent of ['Services', 'Hide Others', 'Show All']) assert.ok(!menus.includes(absent));

    await session.listen('quorvane://load-demo', 'quorvane://incoming');
    await activate('demo');
    // Control+Shift+D, pressed once on the X server's keyboard.
    const { code, out } = await run('xdotool', ['search', '--name', '^Quorvane$', 'windowfocus', '--sync',
      'key', '--clearmodifiers', 'ctrl+shift+d']);
    assert.equal(code, 0, out);
    await poll('the load-demo events', async () => (await session.events()).length === 2);
    await sleep(300);
    assert.deepEqual(await session.events(), ['quorvane://load-demo', 'quorvane://load-demo']);

    const before = browserLog().length;
    await activate('docs');
    await activate('security');
    // Without an updater key the check opens the download page and shows nothing.
    await activate('updates');
    await poll('the browser', () => browserLog().length === before + 3);
    assert.deepEqual(browserLog().slice(before), [
      'https://quorvane.com/docs',
      'https://quorvane.com/security',
      'https://quorvane.com/download',
    ]);
    await sleep(500);
    assert.ok(noDialogShown());
  } finally {
    await closeApp(session);
  }
});

test("the Edit items act on the page's text fields", async () => {
  const session = await startApp([]);
  try {
    await session.run(`const input = document.createElement('input');
      input.id = 'edit-test';
      input.value = 'claim 1234';
      document.body.prepend(input);
      input.focus();
      return null;`);
    const keys = async (...combos) => {
      for (const combo of combos) {
        const { code, out } = await run('xdotool', ['search', '--name', '^Quorvane$', 'windowfocus', '--sync', 'key',
          '--clearmodifiers', combo]);
        assert.equal(code, 0, out);
      }
    };
    const value = () => session.run("return document.getElementById('edit-test').value");
    await keys('ctrl+a', 'ctrl+x');
    await poll('the cut', async () => (await value()) === '');
    await keys('ctrl+v', 'ctrl+v');
    await poll('the paste', async () => (await value()) === 'claim 1234claim 1234');
    await keys('ctrl+z');
    await poll('the undo', async () => (await value()) === 'claim 1234');
  } finally {
    await closeApp(session);
  }
});

test('the page opens only the product sites; other commands of the framework are refused', async () => {
  const session = await startApp([]);
  try {
    const before = browserLog().length;
    assert.equal(await session.invoke('plugin:opener|open_url', { url: 'https://app.quorvane.com/help?x=1' }), null);
    for (const url of ['http://quorvane.com/docs', 'https://example.com/', 'https://QUORVANE.com/docs', 'tel:123']) {
      await assert.rejects(session.invoke('plugin:opener|open_url', { url }), { message: `Not allowed to open url ${url}` });
    }
    for (const command of ['plugin:window|set_size', 'plugin:updater|check', 'plugin:opener|open_path']) {
      await assert.rejects(session.invoke(command, {}), { message: `Command ${command} not allowed by ACL` });
    }
    await poll('the browser', () => browserLog().length === before + 1);
    await sleep(300);
    assert.deepEqual(browserLog().slice(before), ['https://app.quorvane.com/help?x=1']);
  } finally {
    await closeApp(session);
  }
});

test('the drag region asks for a window drag and a maximisation toggle', async () => {
  const session = await startApp([]);
  try {
    // The commands the page sends, seen on their way out.
    const sent = await session.runAsync(`
      const header = document.createElement('header');
      header.setAttribute('data-drag-region', '');
      header.innerHTML = '<span>Title</span><button>Act</button><div data-drag-region="deep"><i>x</i></div>';
      document.body.append(header);
      const sent = [];
      const realFetch = window.fetch;
      window.fetch = (url, init) => {
        if (!String(url).startsWith('ipc://')) return realFetch(url, init);
        // The page's own start-up calls (the watched folder, the incoming
        // queue) may still be on their way: only the window's commands count.
        const command = decodeURIComponent(String(url).split('/').pop());
        if (command.startsWith('plugin:window|')) sent.push(command);
        return Promise.resolve(new Response('null', { headers: { 'content-type': 'application/json' } }));
      };
      const press = (element, detail = 1, button = 0) =>
        element.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button, detail }));
      try {
        press(header);
        press(header, 2);
        press(header.querySelector('span'));
        press(header.querySelector('button'));
        press(header.querySelector('i'));
        press(header, 1, 2);
        await new Promise((done) => setTimeout(done, 50));
      } finally {
        window.fetch = realFetch;
        header.remove();
      }
      return sent;`);
    assert.deepEqual(sent, [
      'plugin:window|start_dragging',
      'plugin:window|internal_toggle_maximize',
      'plugin:window|start_dragging',
    ]);
    // The real commands are granted and answered.
    assert.equal(await session.invoke('plugin:window|internal_toggle_maximize', {}), null);
    assert.equal(await session.invoke('plugin:window|internal_toggle_maximize', {}), null);
  } finally {
    await closeApp(session);
  }
});

test("the shipped application shows GTK's own dialogs", async () => {
  const child = spawn(shippedApp, [], { stdio: 'inherit' });
  const exited = new Promise((done) => child.on('exit', (code) => done(code)));
  try {
    await poll('the application', nameOwner);
    await activate('open-files');
    await activate('import-folder');
    await activate('about');
    const titles = ['Open 835 / 837 / 277CA / 999 / PM CSV files',
      'Import existing 835 / 837 / 277CA / 999 files from a folder', 'About Quorvane'];
    await poll('the dialogs', async () => {
      const { out } = await run('xwininfo', ['-root', '-tree']);
      return titles.every((title) => out.includes(`"${title}"`));
    });
    // Open dialogs do not hold the application back from quitting.
    await activate('quit');
    assert.equal(await exited, 0);
  } finally {
    child.kill();
  }
});
