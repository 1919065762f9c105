#!/usr/bin/env node
// Serves the built page (desktop/dist) on the loopback interface for a plain
// browser, under the desktop window's content security policy: scripts only from
// the page's own origin (plus the hashes of its inline scripts) and WebAssembly
// compilation; no network connections.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../desktop/dist/', import.meta.url)));
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

function inlineScriptHashes(html) {
  const hashes = [];
  for (const m of html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)) {
    if (m[1].length) hashes.push(`'sha256-${createHash('sha256').update(m[1], 'utf8').digest('base64')}'`);
  }
  return hashes;
}

// The directives are the desktop window's own (config/content_security_policy.json);
// a browser knows no ipc: scheme, so connect-src admits nothing here.
const directives = JSON.parse(
  readFileSync(fileURLToPath(new URL('../config/content_security_policy.json', import.meta.url)), 'utf8'),
);

export function policyFor(html) {
  return Object.entries(directives)
    .map(([name, sources]) => [name, sources, ...(name === 'script-src' ? inlineScriptHashes(html) : [])].join(' '))
    .join('; ');
}

// `from` serves another built page (the tests build small pages of their own).
export function startServer(port = 0, host = '127.0.0.1', from = root) {
  const root = resolve(from);
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url ?? '/', 'http://localhost');
      let path = decodeURIComponent(url.pathname);
      if (path.endsWith('/')) path += 'index.html';
      const file = normalize(join(root, path));
      if (!file.startsWith(root + '/')) {
        res.writeHead(404).end();
        return;
      }
      const body = await readFile(file);
      const headers = { 'content-type': types[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' };
      if (extname(file) === '.html') headers['content-security-policy'] = policyFor(body.toString('utf8'));
      res.writeHead(200, headers).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(port, host, () => done(server)));
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const port = Number(process.env.PORT ?? 4173);
  const server = await startServer(port);
  const { port: bound } = server.address();
  console.log(`Quorvane is served at http://127.0.0.1:${bound}/ (Ctrl+C stops it)`);
}
