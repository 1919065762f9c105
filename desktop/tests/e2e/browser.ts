// Debian's Chromium driven by playwright-core (never a downloaded browser).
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
  const browser = await chromium.launch({
    ignoreDefaultArgs: scrollbars ? ['--hide-scrollbars'] : [],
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
