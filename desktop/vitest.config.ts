import { defineConfig } from 'vitest/config';

// Tests wait for what a person would see (a text, a row, a saved file), never
// for a length of time: on a loaded machine or on two cores the same steps
// only take longer. These limits end a test that hangs; they are not part of
// what a test checks, so they are far above what any step needs.
const waitLimitMs = 5 * 60_000; // one wait for a condition (a locator, a poll)
const testLimitMs = 15 * 60_000; // one whole test, or one hook

export default defineConfig({
  test: {
    include: ['tests/web/**/*.test.ts', 'tests/web/**/*.test.tsx', 'tests/e2e/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['tests/web/setup.ts'],
    testTimeout: testLimitMs,
    hookTimeout: testLimitMs,
    expect: { poll: { timeout: waitLimitMs } },
    // The browser tests' pages wait as long (tests/e2e/browser.ts).
    provide: { waitLimitMs },
  },
});
