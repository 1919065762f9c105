// The installed desktop integration, as a desktop uses it: the project is
// installed into a temporary prefix, the desktop's data folders point at it
// and its MIME and desktop-entry caches are built there; then the desktop's
// own tools name the file types of remittances under the names and in the
// layouts they come in and the application that opens them, and `gio open`
// (as a file manager does) and `xdg-open` hand 835 files to a newly started
// application and then to the running one. Run by run.sh under Xvfb and a
// D-Bus session.
//
// The desktop starts the installed executable; this test puts a script in
// its place that notes how it was started and runs the automation build of
// the same program, which WebKitWebDriver can attach to.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  app, attachApp, closeApp, fixture, freePort, nameOwner, output, ownerPid, poll, projectFixture, root, run,
  shippedApp, startDriverFor, stopDriver,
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

test("the desktop's tools know the X12 types by name and by content, and Quorvane as their application", async () => {
  const remit = readFileSync(projectFixture('remit_full.835'));
  const bom = Buffer.from([0xef, 0xbb, 0xbf]);
  const expected = [
    // By name: an interchange's extensions and the transaction sets' own. A
    // .txt file stays text, as a name with a single match decides in the
    // shared MIME-info rules.
    [fixture('types/remit.edi', remit), 'application/edi-x12'],
    [fixture('types/batch.x12', remit), 'application/edi-x12'],
    [fixture('types/remit.835', remit), 'application/x-x12-835'],
    [fixture('types/REMIT.ERA', remit), 'application/x-x12-835'],
    [fixture('types/remit.txt', remit), 'text/plain'],
    [fixture('types/claims.837', readFileSync(projectFixture('recovery/claims.837'))), 'application/x-x12-837'],
    [fixture('types/status.277', readFileSync(projectFixture('recovery/acks.277'))), 'application/x-x12-277'],
    [fixture('types/ack.999', readFileSync(projectFixture('recovery/acks.999'))), 'application/x-x12-999'],
    // Without an extension the content decides: an interchange begins with
    // ISA, also after a byte-order mark or blank lines; an indented one and
    // a note about ISA segments are text.
    [fixture('types/remit', remit), 'application/edi-x12'],
    [fixture('types/with-bom', Buffer.concat([bom, remit])), 'application/edi-x12'],
    [fixture('types/after-blank-lines', Buffer.concat([Buffer.from('\r\n\r\n'), remit])), 'application/edi-x12'],
    [fixture('types/bom-and-blank-line', Buffer.concat([bom, Buffer.from('\n'), remit])), 'application/edi-x12'],
    [fixture('types/indented', Buffer.concat([Buffer.from('  '), remit])), 'text/plain'],
    [fixture('types/notes', 'Notes on ISA segments\nISA*00*\n'), 'text/plain'],
  ];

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
  const first = projectFixture('remit_full.835');
  const second = fixture('opened/second remit.835', readFileSync(projectFixture('two_clients.835')));

  process.env.WEBKIT_INSPECTOR_SERVER = inspector;
  await ok('gio', ['open', first]);
  const session = await poll('the started application', () => attachApp().catch(() => null));
  try {
    const owner = await ownerPid(await nameOwner());
    // That remittance's own counts (its name was shown for a moment only).
    await session.waitForText('1 ERA file · 1 payments · 1 claims');

    await ok('xdg-open', [second]);
    await session.waitForText('Opened second remit.835');
    await session.waitForText('2 ERA files · 3 payments · 3 claims');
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
