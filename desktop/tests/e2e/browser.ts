// Debian's Chromium driven by playwright-core (never a downloaded browser).
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
// @ts-expect-error plain JavaScript module without types
import { startServer } from '../../../scripts/serve-web.mjs';

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/** Collects the page's errors: script errors and error messages on the console (policy refusals among them). */
export function pageProblems(page: Page): string[] {
  const problems: string[] = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  return problems;
}

/**
 * The built page served on a free port and Debian's Chromium, started before a
 * test file's tests and stopped after them. Read `base` and `browser` inside tests.
 */
export function servedPage(): { readonly base: string; readonly browser: Browser } {
  let server: Server | undefined;
  const served = { base: '', browser: undefined as unknown as Browser };
  beforeAll(async () => {
    server = (await startServer(0)) as Server;
    served.base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    served.browser = await launchChromium();
  });
  afterAll(async () => {
    await served.browser?.close();
    server?.close();
  });
  return served;
}
