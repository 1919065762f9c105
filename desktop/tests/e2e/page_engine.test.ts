// The built page starts its engine worker under its content security policy
// (no eval, no network connections) in a real browser.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Browser } from 'playwright-core';
import { launchChromium, pageProblems } from './browser';
// @ts-expect-error plain JavaScript module without types
import { startServer } from '../../../scripts/serve-web.mjs';

let server: Server;
let browser: Browser;
let base: string;

beforeAll(async () => {
  server = (await startServer(0)) as Server;
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  server?.close();
});

it('starts the page and its engine without policy violations', async () => {
  const page = await browser.newPage();
  const problems = pageProblems(page);
  const response = await page.goto(base);
  expect(response?.headers()['content-security-policy']).toContain("script-src 'self' 'wasm-unsafe-eval' 'sha256-");
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  // The pre-paint script ran: it is allowed by its hash.
  await page.evaluate(() => localStorage.setItem('color-scheme', 'dark'));
  await page.reload();
  expect(await page.locator('meta[name="color-scheme"]').getAttribute('content')).toBe('dark');
  expect(problems).toEqual([]);
});
