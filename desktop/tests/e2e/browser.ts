// Debian's Chromium driven by playwright-core (never a downloaded browser).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { inject } from 'vitest';

declare module 'vitest' {
  export interface ProvidedContext {
    /** How long one wait for a condition may take before the test counts as hung (vitest.config.ts). */
    waitLimitMs: number;
  }
}

/**
 * Starts Chromium, whose pages wait for what they are told to wait for as long
 * as the suite's waits do; with `scrollbars`, the page's scroll bars take their
 * room as they do in the desktop window (headless Chromium hides them by default).
 */
export async function launchChromium({ scrollbars = false } = {}): Promise<Browser> {
  // The browser's own files (its crash reports' settings, the desktop's
  // settings cache) go to a home of its own, removed when it closes, never to
  // the user's.
  const home = mkdtempSync(join(tmpdir(), 'qv-chromium-'));
  const browser = await chromium.launch({
    ignoreDefaultArgs: scrollbars ? ['--hide-scrollbars'] : [],
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, 'config'), XDG_CACHE_HOME: join(home, 'cache') },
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
  browser.on('disconnected', () => rmSync(home, { recursive: true, force: true }));
  const waitLimitMs = inject('waitLimitMs');
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(waitLimitMs);
    return context;
  };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (options) => {
    const page = await newPage(options);
    page.context().setDefaultTimeout(waitLimitMs);
    return page;
  };
  return browser;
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
