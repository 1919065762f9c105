// The update check against a local feed on the loopback address, signed with
// a key made for the test: the check reports a failing feed and an up-to-date
// application, offers a release, refuses a tampered download without writing
// anything, asks again at the automatic check, and installs a verified release
// in place of the running executable and restarts into it. The application is
// a copy of the automation build, so that the installation replaces the copy.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, realpathSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import {
  activate, answer, app, ended, nameOwner, nextDialog, output, ownerPid, poll, sleep, version, webProcessesOf,
} from './harness.mjs';

// The release the feed offers: the next minor version after the running one.
const [major, minor] = version.split('.').map(Number);
const offered = `${major}.${minor + 1}.0`;

const hint = '\n\nYou can download the latest version from quorvane.com/download.';

// A minisign key pair: the public key as the updater setting (base64 of the
// key file) and signature files (prehashed with BLAKE2b-512).
function minisignKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const keyId = Buffer.from('0102030405060708', 'hex');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyFile = `untrusted comment: test key\n${Buffer.concat([Buffer.from('Ed'), keyId, raw]).toString('base64')}\n`;
  const signatureOf = (bytes, comment = 'timestamp:1700000000\tfile:quorvane-desktop') => {
    const signature = sign(null, createHash('blake2b512').update(bytes).digest(), privateKey);
    const global = sign(null, Buffer.concat([signature, Buffer.from(comment)]), privateKey);
    const line = Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64');
    return `untrusted comment: signature\n${line}\ntrusted comment: ${comment}\n${global.toString('base64')}\n`;
  };
  return { pubkey: Buffer.from(keyFile).toString('base64'), signatureOf };
}

const key = minisignKey();
const release = Buffer.concat([readFileSync(app), Buffer.from(`\nrelease ${offered}\n`)]);
const tampered = Buffer.from(release);
tampered[tampered.length - 3] ^= 0x01;

const feed = { mode: 'error', download: tampered, requests: [] };
let server;
let port;

before(async () => {
  server = createServer((request, response) => {
    feed.requests.push(request.url);
    if (request.url.startsWith('/feed')) {
      if (feed.mode === 'error') return response.writeHead(500).end('down');
      if (feed.mode === 'none') return response.writeHead(204).end();
      response.writeHead(200, { 'content-type': 'application/json' });
      return response.end(JSON.stringify({
        version: offered,
        notes: ' Faster imports ',
        url: `http://127.0.0.1:${port}/download`,
        signature: Buffer.from(key.signatureOf(release)).toString('base64'),
      }));
    }
    response.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': feed.download.length });
    response.end(feed.download);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  port = server.address().port;
});

after(() => server?.close());

async function dialog(title, button = 0) {
  const shown = await nextDialog();
  assert.equal(shown.title, title, JSON.stringify(shown));
  answer(shown, { button });
  return shown;
}

test('the update check offers, verifies, refuses a tampered file and installs a signed one', async () => {
  const folder = join(output, 'update');
  mkdirSync(folder, { recursive: true });
  const installed = join(folder, 'quorvane-desktop');
  copyFileSync(app, installed);
  chmodSync(installed, 0o755);
  const original = readFileSync(installed);
  const updater = { pubkey: key.pubkey, endpoints: [`http://127.0.0.1:{{port}}/feed?from={{current_version}}`] };
  updater.endpoints[0] = updater.endpoints[0].replace('{{port}}', port);
  const child = spawn(installed, [], {
    env: { ...process.env, QV_TEST_UPDATER: JSON.stringify(updater) },
    stdio: ['ignore', 'inherit', 'pipe'],
  });
  // What the application writes to standard error, passed on as it comes.
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors += chunk;
    process.stderr.write(chunk);
  });
  const exited = new Promise((done) => child.on('exit', (code) => done(code)));
  let restarted;
  try {
    const firstOwner = await poll('the application', nameOwner);
    const replaced = await ownerPid(firstOwner);
    // The web processes of the application to be replaced, once its window has one.
    const replacedWeb = await poll('the window\'s web process', () => {
      const web = webProcessesOf(replaced).map((own) => own.pid);
      return web.length && web;
    });

    await activate('updates');
    const failed = await dialog('Update check failed');
    assert.equal(failed.message, `The update feed answered with status: 500${hint}`);
    assert.deepEqual(failed.buttons, ['OK']);
    assert.deepEqual(feed.requests, [`/feed?from=${version}`]);

    feed.mode = 'none';
    await activate('updates');
    assert.equal((await dialog("You're up to date")).message, `Quorvane ${version} is the latest version.`);

    feed.mode = 'offer';
    await activate('updates');
    const offer = await dialog('Update available');
    assert.equal(offer.message, `Quorvane ${offered} is available (you have ${version}).\n\nFaster imports\n\n` +
      'Install it and restart now? Your files stay on this computer; only the app is downloaded.');
    assert.deepEqual(offer.buttons, ['Install and Restart', 'Later']);
    const refused = await dialog('Update failed');
    assert.equal(refused.message,
      `The update's signature is invalid: the signature does not match the downloaded file${hint}`);
    assert.ok(readFileSync(installed).equals(original));

    // The automatic check, 15 seconds after the start, offers the release too;
    // "Later" downloads nothing.
    const downloads = feed.requests.filter((r) => r === '/download').length;
    await dialog('Update available', 1);
    await sleep(500);
    assert.equal(feed.requests.filter((r) => r === '/download').length, downloads);

    feed.download = release;
    await activate('updates');
    await dialog('Update available');
    assert.equal(await exited, 0);
    // Ending for the restart misuses nothing of GLib on the way out.
    assert.doesNotMatch(errors, /CRITICAL/);
    assert.ok(readFileSync(installed).equals(release));
    // The restarted application runs the installed release and holds the name
    // itself: it was not taken for a second launch of the one it replaced.
    const owner = await poll('the restarted application', async () => {
      const now = await nameOwner();
      return now && now !== firstOwner ? now : null;
    });
    restarted = await ownerPid(owner);
    assert.equal(realpathSync(`/proc/${restarted}/exe`), realpathSync(installed));
    // The replaced application's web processes ended with it (other WebKit
    // processes on the machine are not this test's business).
    await poll('the replaced application\'s web processes to end', () => replacedWeb.every(ended));
    assert.equal(await nameOwner(), owner);
    await activate('quit');
    await poll('the restarted application to end', async () => (await nameOwner()) === null);
  } finally {
    child.kill();
    if (restarted) {
      try {
        process.kill(restarted);
      } catch {}
    }
  }
});
