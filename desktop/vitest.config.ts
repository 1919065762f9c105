import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['tests/web/**/*.test.ts', 'tests/web/**/*.test.tsx', 'tests/e2e/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['tests/web/setup.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
