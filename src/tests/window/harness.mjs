// What the window tests share: the WebKitWebDriver session that starts and
// drives the automation build, the D-Bus calls that reach the running
// application (its actions and menus), the dialogs the tests answer, and the
// fake browser's record.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, realpathSync, renameSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const app = process.env.QV_APP;
export const shippedApp = process.env.QV_SHIPPED_APP;
export const output = process.env.QV_OUTPUT;
export const dialogFolder = process.env.QV_TEST_DIALOGS;
export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const dist = join(root, 'desktop/dist');
// The application's version, from its one home.
export const version = JSON.parse(readFileSync(join(root, 'desktop/package.json'), 'utf8')).version;
export const dataFolder = join(process.env.XDG_DATA_HOME, 'com.quorvane.desktop');
export const fixtures = join(output, 'fixtures');
mkdirSync(fixtures, { recursive: true });

// A file of the project's own test fixtures (desktop/tests/fixtures). One that
// is not there fails the test at once, rather than leaving it waiting for what
// the file would have shown.
export function projectFixture(path) {
  const file = join(root, 'desktop/tests/fixtures', path);
  if (!existsSync(file)) throw new Error(`the test fixture ${file} is missing`);
  return file;
}

export const remit =
  'ISA*00*          *00*          *ZZ*PAYER*ZZ*PROVIDER*260101*1200*^*00501*000000001*0*P*:~ST*835*0001~SE*2*0001~';
export const claims =
  'ISA*00*          *00*          *ZZ*PROVIDER*ZZ*PAYER*260101*1200*^*00501*000000002*0*P*:~ST*837*0001~SE*2*0001~';
export const ack =
  'ISA*00*          *00*          *ZZ*PAYER*ZZ*PROVIDER*260101*1200*^*00501*000000003*0*P*:~ST*999*0001~SE*2*0001~';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Waits for what the application shows or does, as long as it takes on a
// loaded machine; the limit only ends a test that hangs.
export const WAIT_LIMIT_MS = 5 * 60_000;

// Every request to the driver ends: a driver that stopped answering (its
// application's web process gone, say) fails the call instead of hanging it.
const driverWait = () => AbortSignal.timeout(WAIT_LIMIT_MS);

export async function poll(what, probe, timeout = WAIT_LIMIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.on('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

export function fixture(name, text) {
  const path = join(fixtures, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
  return path;
}

export function run(command, args, env = process.env) {
  return new Promise((done) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (out += chunk));
    child.on('exit', (code) => done({ code, out }));
  });
}

// The processes this test file started, and theirs, however deep: the
// driver, the application it launched, the application's web processes. Other
// processes on the machine (another checkout's tests, a developer's own window)
// are read for their parent only, to leave them out, and never counted or
// signalled.
export function ownProcesses() {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // Ended while the list was read.
    }
  }
  const mine = new Set([process.pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!mine.has(pid) && mine.has(parent)) {
        mine.add(pid);
        grew = true;
      }
    }
  }
  mine.delete(process.pid);
  return [...mine].map((pid) => ({ pid, parent: parents.get(pid), comm: readProc(pid, 'comm').trim(), exe: exeOf(pid) }));
}

// Whether a process this test file knew has ended (gone, or a zombie no one reaped yet).
export function ended(pid) {
  const stat = readProc(pid, 'stat');
  return !stat || stat[stat.lastIndexOf(')') + 2] === 'Z';
}

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, 'utf8');
  } catch {
    return '';
  }
}

function exeOf(pid) {
  try {
    return realpathSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

// The running applications this test file launched (through the driver or itself).
export function launchedApps() {
  const binary = realpathSync(app);
  return ownProcesses().filter((own) => own.exe === binary);
}

// The web processes of one application this test file launched.
export function webProcessesOf(appPid) {
  return ownProcesses().filter((own) => own.parent === appPid && own.comm.startsWith('WebKitWebProces'));
}

const busName = 'com.quorvane.desktop';
const busPath = '/com/quorvane/desktop';

// gdbus prints the strings it receives in the caller's locale: in the POSIX
// locale "…" comes out as "?". C.UTF-8 is in every Debian libc.
function gdbus(args) {
  return run('gdbus', ['call', '--session', ...args], { ...process.env, LC_ALL: 'C.UTF-8' });
}

// Activates one of the application's actions, as its menu item does.
export async function activate(action) {
  const { code, out } = await gdbus(['--dest', busName, '--object-path', busPath,
    '--method', 'org.freedesktop.Application.ActivateAction', action, '[]', '{}']);
  if (code !== 0) throw new Error(`action ${action}: ${out}`);
}

// The unique bus name that holds the application's name, or nothing.
export async function nameOwner() {
  const { code, out } = await gdbus(['--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.GetNameOwner', busName]);
  return code === 0 ? out.match(/'([^']+)'/)[1] : null;
}

// The process behind a unique bus name.
export async function ownerPid(owner) {
  const { code, out } = await gdbus(['--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', owner]);
  if (code !== 0) throw new Error(`process of ${owner}: ${out}`);
  return Number(out.match(/uint32 (\d+)/)[1]);
}

// The menu bar as the application exports it: the text of every menu.
export async function menuText() {
  const { code, out } = await gdbus(['--dest', busName, '--object-path',
    `${busPath}/menus/menubar`, '--method', 'org.gtk.Menus.Start', '[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]']);
  if (code !== 0) throw new Error(`menus: ${out}`);
  return out;
}

// The addresses the fake browser was asked to open, in order.
export function browserLog() {
  const file = join(output, 'browser.log');
  return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

// Native dialogs, answered by the test. Those of earlier test files are done.
const answered = new Set(readdirSync(dialogFolder));

function pendingDialogs() {
  return readdirSync(dialogFolder)
    .filter((name) => name.startsWith('dialog-') && name.endsWith('.json') && !answered.has(name))
    .map((name) => ({ name, ...JSON.parse(readFileSync(join(dialogFolder, name), 'utf8')) }))
    .sort((a, b) => a.name.localeCompare(b.name, 'en', { numeric: true }));
}

// The dialog the application shows now and no one has taken yet, or null.
export function shownDialog() {
  const dialog = pendingDialogs()[0];
  if (!dialog) return null;
  answered.add(dialog.name);
  return dialog;
}

// The next dialog the application shows.
export function nextDialog(timeout = WAIT_LIMIT_MS) {
  return poll('a dialog', shownDialog, timeout);
}

export function noDialogShown() {
  return pendingDialogs().length === 0;
}

export function answer(dialog, reply) {
  writeFileSync(`${dialog.answerFile}.tmp`, JSON.stringify(reply));
  renameSync(`${dialog.answerFile}.tmp`, dialog.answerFile);
}

// Each tab with a text its view shows once it has drawn.
export const workbenchTabs = [
  ['Dashboard', 'Recovery queue by type'],
  ['Recovery queue', 'DMO'],
  ['Claims', 'DMO'],
  ['Payments & bank', 'PLB Suspense / Balancing Journal Entry'],
  ['Fee schedules & baselines', 'Historical ERA statistical baselines'],
  ['Trends', 'Deposits vs. Active Recoverable by Month'],
  ['Code library', 'CARC (369 of 369)'],
  ['Settings & vault', 'Settings'],
];

/** Clicks the workbench tab whose label starts with the text. */
export function openTab(session, label) {
  return session.run(
    `const tab = [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.trim().startsWith(arguments[0]));
     if (!tab) throw new Error('no tab ' + arguments[0]);
     tab.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
     tab.click();
     return tab.getAttribute('aria-selected');`,
    label,
  );
}

/** Gives the window this size and waits until the page has taken it. */
export async function resize(session, width, height) {
  await session.call('POST', '/window/rect', { x: 0, y: 0, width, height });
  // The page has its new width once it answers the resize.
  await poll(`the page at ${width} by ${height}`, async () => {
    const rect = await session.call('GET', '/window/rect');
    const inner = await session.run('return window.innerWidth');
    return rect.width === width && rect.height === height && inner <= width && inner > width - 40;
  });
}

// A minimal WebDriver client over the driver's HTTP interface.
export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }
  async call(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      signal: driverWait(),
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (reply.value && reply.value.error) throw new Error(`${reply.value.error}: ${reply.value.message}`);
    return reply.value;
  }
  run(script, ...args) {
    return this.call('POST', '/execute/sync', { script, args });
  }
  // `script` is the body of an async function; its result is returned.
  runAsync(script, ...args) {
    return this.call('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        (async (...args) => { ${script} })(...Array.from(arguments).slice(0, -1))
          .then((value) => done({ value }), (failure) => done({ failure: String(failure) }));`,
      args,
    }).then((result) => {
      if (result && 'failure' in result) throw new Error(result.failure);
      return result?.value;
    });
  }
  invoke(command, args) {
    return this.runAsync('return window.__QUORVANE_IPC__.invoke(args[0], args[1]);', command, args);
  }
  // Sends bytes as the raw body, with headers.
  invokeRaw(command, text, headers) {
    return this.runAsync(
      'return window.__QUORVANE_IPC__.invoke(args[0], new TextEncoder().encode(args[1]), { headers: args[2] });',
      command, text, headers,
    );
  }
  async readIncoming(path) {
    return this.runAsync(
      `const bytes = await window.__QUORVANE_IPC__.invoke('read_incoming', { path: args[0] });
       return Array.from(bytes);`,
      path,
    );
  }
  // Records the page's events of these names in window.__events.
  listen(...events) {
    return this.runAsync(`window.__events = [];
      for (const name of args[0]) {
        await window.__QUORVANE_IPC__.listen(name, (e) => window.__events.push(e.event));
      }`, events);
  }
  events() {
    return this.run('return window.__events');
  }
  // What the page shows, as text.
  text() {
    return this.run('return document.body.innerText');
  }
  async waitForText(what, timeout = WAIT_LIMIT_MS) {
    const match = (text) => (what instanceof RegExp ? what.test(text) : text.includes(what));
    let shown = '';
    try {
      await poll(`the page to show ${what}`, async () => match((shown = await this.text())), timeout);
    } catch (error) {
      // A page that never showed it: say what it showed instead, and keep its picture.
      await this.screenshot('window-when-a-wait-timed-out').catch(() => {});
      throw new Error(`${error.message}; it showed: ${JSON.stringify(shown.slice(0, 2000))}`);
    }
    return this.text();
  }
  // Clicks the page's button of this name.
  click(name) {
    return this.run(
      `const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
       if (!button) throw new Error('no button ' + arguments[0]);
       button.click(); return null;`,
      name,
    );
  }
  // Clicks the page's button of this name as a pointer does (pointer and mouse
  // events included, which tabs answer).
  async press(name) {
    const query = { using: 'xpath', value: `//button[normalize-space(.)=${JSON.stringify(name)}]` };
    const found = await poll(`the button ${name}`, () => this.call('POST', '/element', query).catch(() => null));
    await this.call('POST', `/element/${Object.values(found)[0]}/click`, {});
  }
  // Replaces the text of the page's field that matches the CSS selector, as typing does.
  async fill(selector, text) {
    const found = await this.call('POST', '/element', { using: 'css selector', value: selector });
    const id = Object.values(found)[0];
    await this.call('POST', `/element/${id}/clear`, {});
    await this.call('POST', `/element/${id}/value`, { text });
  }
  async screenshot(name) {
    const png = await this.call('GET', '/screenshot');
    const file = join(output, `${name}.png`);
    writeFileSync(file, Buffer.from(png, 'base64'));
    console.log(`screenshot of the window: ${file}`);
  }
}

let driver;
let driverBase;

export function startDriver() {
  return launchDriver([]);
}

// A driver for an application that is already running, started with
// WEBKIT_INSPECTOR_SERVER set to `address` (host:port), instead of one the
// driver starts; its sessions come from attachApp.
export function startDriverFor(address) {
  return launchDriver([`--target=${address}`]);
}

async function launchDriver(args) {
  const port = await freePort();
  driverBase = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`, ...args], { stdio: ['ignore', 'inherit', 'inherit'] });
  await poll('WebKitWebDriver', () =>
    fetch(`${driverBase}/status`, { signal: driverWait() }).then(
      (r) => r.ok,
      () => false,
    ),
  );
}

// Ends the driver; the promise settles once it has exited.
export function stopDriver() {
  const stopping = driver;
  if (!stopping || stopping.exitCode !== null || stopping.signalCode !== null) return Promise.resolve();
  const exited = new Promise((done) => stopping.once('exit', done));
  stopping.kill();
  return exited;
}

export function startApp(args) {
  return newSession({ 'webkitgtk:browserOptions': { binary: app, args: ['--automation', ...args] } });
}

// A session with the application the driver's --target names, already running.
export function attachApp() {
  return newSession({});
}

async function newSession(capabilities) {
  const response = await fetch(`${driverBase}/session`, {
    method: 'POST',
    signal: driverWait(),
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ capabilities: { alwaysMatch: capabilities } }),
  });
  const reply = await response.json();
  if (!reply.value?.sessionId) throw new Error(`no session: ${JSON.stringify(reply)}`);
  const session = new Session(driverBase, reply.value.sessionId);
  try {
    await poll('the page', () =>
      session.run("return document.readyState === 'complete' && !!window.__QUORVANE_IPC__ && location.href"),
    );
  } catch (error) {
    // The driver holds one session: one whose page never came must not keep the next launch out.
    await endSession(session);
    throw error;
  }
  return session;
}

// Ends the driver's session (its window first, if it still answers).
export async function endSession(session) {
  await session.call('DELETE', '/window').catch(() => {});
  await fetch(`${driverBase}/session/${session.id}`, { method: 'DELETE', signal: driverWait() }).catch(() => {});
}

export async function closeApp(session) {
  await endSession(session);
  // The next start must find the name free, or it would be a second launch.
  await poll('the application to end', async () => (await nameOwner()) === null);
}
