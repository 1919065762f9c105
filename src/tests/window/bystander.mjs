// Another instance of the same build, running beside the window tests under its
// own X server, D-Bus session and folders, as a second checkout's tests or a
// developer's own window would. The tests must neither count nor signal it:
// started by run.sh beside them (not below them), it writes its processes to
// <output>/bystander.json once its window has a web process, and when run.sh
// ends it (SIGTERM) it exits with 1 if its application or web process did not
// live through the tests, 0 if both did; ended before that, it exits with 1.
//   node bystander.mjs <application> <output folder>
import { spawn } from 'node:child_process';
import { mkdirSync, realpathSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ended, ownProcesses, poll } from './harness.mjs';

const [binary, folder] = process.argv.slice(2);
const home = join(folder, 'home');
for (const sub of ['data', 'config', 'cache', 'runtime']) mkdirSync(join(home, sub), { recursive: true, mode: 0o700 });
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_CACHE_HOME: join(home, 'cache'),
  XDG_RUNTIME_DIR: join(home, 'runtime'),
};
for (const name of Object.keys(env)) if (name.startsWith('QV_TEST_')) delete env[name];

const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', 'dbus-run-session', '--', binary], {
  env,
  stdio: ['ignore', 'ignore', 'inherit'],
});
const ending = new Promise((done) => child.on('exit', done));

let found = null;
let asked = false;
process.on('SIGTERM', () => {
  asked = true;
  const lost = found ? [found.application, found.web].filter(ended) : [];
  if (!found) console.error('the bystander was ended before its window had a web process');
  if (lost.length) console.error(`the bystander's processes ${lost.join(', ')} did not live through the window tests`);
  process.exitCode = found && !lost.length ? 0 : 1;
  // The application ends, and with it its session and X server, which xvfb-run
  // then removes with its files. Before the window came, everything it started ends.
  const targets = found && !ended(found.application) ? [{ pid: found.application }] : ownProcesses();
  for (const own of targets) {
    try {
      process.kill(own.pid, 'SIGTERM');
    } catch {
      // Ended meanwhile.
    }
  }
});

const binaryPath = realpathSync(binary);
found = await poll('the bystander window\'s web process', () => {
  if (child.exitCode !== null || child.signalCode !== null) throw new Error('the instance beside the window tests ended before its window came');
  const own = ownProcesses();
  const application = own.find((p) => p.exe === binaryPath);
  const web = application && own.find((p) => p.parent === application.pid && p.comm.startsWith('WebKitWebProces'));
  return web && { application: application.pid, web: web.pid };
});
const record = join(folder, 'bystander.json');
writeFileSync(`${record}.tmp`, JSON.stringify(found));
renameSync(`${record}.tmp`, record);
await ending;
// Ended before run.sh asked: something ended its application (or its X server) under the tests.
if (!asked) {
  console.error('the instance beside the window tests ended before they did');
  process.exitCode = 1;
}
