// For a test file that drives the built page: the page served on the loopback
// interface and Debian's Chromium, started before the file's tests and ended
// after them.
import { afterAll, beforeAll } from 'vitest';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Browser } from 'playwright-core';
import { launchChromium } from './browser';
// @ts-expect-error plain JavaScript module without types
import { startServer } from '../../../scripts/serve-web.mjs';

export interface ServedPage {
  /** The page's address, ending in "/". */
  base: string;
  browser: Browser;
}

export function servePage(): ServedPage {
  const served = {} as ServedPage;
  let server: Server | undefined;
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
