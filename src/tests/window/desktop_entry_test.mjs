// The installed desktop integration, as a desktop uses it: the project is
// installed into a temporary prefix, the desktop's data folders point at it
// and its MIME and desktop-entry caches are built there; then the desktop's
// own tools name the file types of real remittances and the application that
// opens them, and `gio open` (as a file manager does) and `xdg-open` hand
// corpus 835 files to a newly started application and then to the running
// one. Run by run.sh under Xvfb and a D-Bus session.
//
// The desktop starts the installed executable; this test puts a script in
// its place that notes how it was started and runs the automation build of
// the same program, which WebKitWebDriver can attach to.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { basename, extname, join } from 'node:path';
import {
  app, attachApp, closeApp, corpus, fixture, freePort, nameOwner, output, ownerPid, poll, root, run, shippedApp,
  startDriverFor, stopDriver,
} from './harness.mjs';

const appId = 'com.quorvane.desktop';
const entry = `${appId}.desktop`;
const prefix = join(output, 'prefix');
const share = join(prefix, 'share');
const executable = join(prefix, 'bin/quorvane-desktop');
const launches = join(output, 'launches.log');
const types = ['application/edi-x12', 'application/x-x12-835', 'application/x-x12-837', 'application/x-x12-277',
  'application/x-x12-999'];

// The desktop's search path starts with the prefix; /usr/share keeps the base
// types (text/plain). xdg-mime asks GIO, as under GNOME, Xfce, MATE or Cinnamon.
process.env.XDG_DATA_DIRS = `${share}:/usr/share`;
process.env.XDG_CURRENT_DESKTOP = 'GNOME';
const inspector = `127.0.0.1:${await freePort()}`;

async function ok(command, args) {
  const result = await run(command, args);
  assert.equal(result.code, 0, `${command} ${args.join(' ')}: ${result.out}`);
  return result.out.trim();
}

before(async () => {
  await ok('cmake', ['--install', process.env.QV_BUILD_DIR, '--prefix', prefix]);
  // The caches a package's triggers would build.
  assert.equal(await ok('update-mime-database', [join(share, 'mime')]), '');
  assert.equal(await ok('update-desktop-database', [join(share, 'applications')]), '');
  await startDriverFor(inspector);
});
after(stopDriver);

test('the install holds the program, its desktop entry, file types, icons and metainfo, each valid', async () => {
  assert.ok(readFileSync(executable).equals(readFileSync(shippedApp)), 'the installed program is the shipped build');
  const desktopFile = join(share, 'applications', entry);
  const text = readFileSync(desktopFile, 'utf8');
  assert.match(text, new RegExp(`^Exec=${executable} %F$`, 'm'));
  assert.match(text, /^Icon=com\.quorvane\.desktop$/m);
  assert.match(text, /^Comment=Quorvane desktop — local 835\/837 reconciliation and underpayment recovery$/m);
  assert.match(text, new RegExp(`^MimeType=${types.join(';')};$`, 'm'));
  assert.equal(await ok('desktop-file-validate', [desktopFile]), '');
  assert.match(await ok('appstreamcli', ['validate', '--no-net', '--pedantic',
    join(share, 'metainfo', `${appId}.metainfo.xml`)]), /Validation was successful/);

  // The icon set is the artwork and its renderings, the ones compiled in.
  const hicolor = join(share, 'icons/hicolor');
  const rendered = join(process.env.QV_RENDERED_ICONS, 'icons');
  for (const [folder, file] of [['32x32', '32x32.png'], ['128x128', '128x128.png'], ['128x128@2', '128x128@2x.png'],
    ['256x256', '128x128@2x.png']]) {
    assert.ok(readFileSync(join(hicolor, folder, 'apps', `${appId}.png`)).equals(readFileSync(join(rendered, file))),
      folder);
  }
  assert.ok(readFileSync(join(hicolor, 'scalable/apps', `${appId}.svg`))
    .equals(readFileSync(join(root, 'packaging/icons', `${appId}.svg`))));
});

// How a file's bytes begin after a byte-order mark and blank lines.
const startsWithIsa = (bytes) => /^(\xef\xbb\xbf)?[\r\n]*ISA/.test(bytes.toString('latin1'));

test("the desktop's tools know the X12 types by name and by content, and Quorvane as their application", async () => {
  const expected = [];
  const sample = (folder) => join(corpus, folder, readdirSync(join(corpus, folder)).sort()[0]);
  for (const name of readdirSync(join(corpus, '835')).sort()) {
    const source = join(corpus, '835', name);
    const bytes = readFileSync(source);
    const stem = basename(name, extname(name));
    // Under its own name: a .txt file stays text, as a name with a single
    // match decides in the shared MIME-info rules.
    expected.push([source, extname(name) === '.edi' ? 'application/edi-x12' : 'text/plain']);
    expected.push([fixture(`types/${stem}.835`, bytes), 'application/x-x12-835']);
    // Without an extension the content decides: an interchange begins with ISA.
    expected.push([fixture(`types/${stem}`, bytes), startsWithIsa(bytes) ? 'application/edi-x12' : 'text/plain']);
  }
  const remit = readFileSync(join(corpus, '835/emedny-profee-lf.edi'));
  const bom = Buffer.from([0xef, 0xbb, 0xbf]);
  expected.push(
    [fixture('types/with-bom', Buffer.concat([bom, remit])), 'application/edi-x12'],
    [fixture('types/after-blank-lines', Buffer.concat([Buffer.from('\r\n\r\n'), remit])), 'application/edi-x12'],
    [fixture('types/bom-and-blank-line', Buffer.concat([bom, Buffer.from('\n'), remit])), 'application/edi-x12'],
    [fixture('types/REMIT.ERA', remit), 'application/x-x12-835'],
    [fixture('types/batch.x12', remit), 'application/edi-x12'],
    [fixture('types/claims.837', readFileSync(sample('837P'))), 'application/x-x12-837'],
    [fixture('types/status.277', readFileSync(sample('277CA'))), 'application/x-x12-277'],
    [fixture('types/ack.999', readFileSync(sample('999'))), 'application/x-x12-999'],
    [fixture('types/notes', 'Notes on ISA segments\nISA*00*\n'), 'text/plain'],
  );

  const found = [];
  for (const [path] of expected) found.push([path, await ok('xdg-mime', ['query', 'filetype', path])]);
  assert.deepEqual(found, expected);

  for (const type of types) assert.equal(await ok('xdg-mime', ['query', 'default', type]), entry, type);
  assert.match(await ok('gio', ['mime', 'application/x-x12-835']), new RegExp(`Default application.*: ${entry}`));
});

test('gio open starts Quorvane with the file, and a second open reaches the running window', async () => {
  // The installed program, replaced as the header says.
  writeFileSync(executable, `#!/bin/sh\nprintf '%s\\n' "$0 $*" >> '${launches}'\nexec '${app}' --automation "$@"\n`);
  chmodSync(executable, 0o755);
  const first = join(corpus, '835/emedny-profee-lf.edi');
  const second = fixture('opened/second remit.835', readFileSync(join(corpus, '835/edifabric-moa-chk.txt')));

  process.env.WEBKIT_INSPECTOR_SERVER = inspector;
  await ok('gio', ['open', first]);
  const session = await poll('the started application', () => attachApp().catch(() => null));
  try {
    const owner = await ownerPid(await nameOwner());
    // That remittance's own counts (its name was shown for a moment only).
    await session.waitForText('1 ERA file · 1 payments · 3 claims');

    await ok('xdg-open', [second]);
    await session.waitForText('Opened second remit.835');
    await session.waitForText('2 ERA files · 2 payments · 4 claims');
    await session.screenshot('window-opened-from-the-desktop');
    // The second open ended after handing the file over: one process holds the name.
    assert.equal(await ownerPid(await nameOwner()), owner);
    assert.deepEqual(readFileSync(launches, 'utf8').trim().split('\n'),
      [`${executable} ${first}`, `${executable} ${second}`]);
  } finally {
    delete process.env.WEBKIT_INSPECTOR_SERVER;
    await closeApp(session);
  }
});
