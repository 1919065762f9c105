import { defineConfig, type BuildOptions } from 'vite';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The engine's module requires Node's "fs" and "path" only on its Node road
// (the tests run it in Node); the page's bundle stubs them, as it should, and
// says nothing about it. Anything else the bundler reports is shown.
const engineNodeOnly = /^Module "(fs|path)" has been externalized for browser compatibility, imported by ".*\/engine\/wasm\/qv_engine\.mjs"/;
const bundleLogs: NonNullable<BuildOptions['rollupOptions']> = {
  onLog(level, log, report) {
    // React's "use client" marks in the component libraries mean nothing in a page bundle.
    if (log.code === 'MODULE_LEVEL_DIRECTIVE' || engineNodeOnly.test(log.message)) return;
    report(level, log);
  },
};

// The page lives in src/app; the build goes to dist/, which the desktop
// executable embeds. Addresses are relative so the page works from any origin.
// Build settings of the page: SITE_ORIGIN and APP_ORIGIN (the product's
// addresses), besides Vite's own VITE_ names.
export default defineConfig({
  root: here('./src/app'),
  base: './',
  publicDir: here('./public'),
  envPrefix: ['VITE_', 'SITE_', 'APP_'],
  plugins: [tailwindcss()],
  build: {
    outDir: here('./dist'),
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 4096,
    rollupOptions: bundleLogs,
  },
  worker: { format: 'es', rollupOptions: bundleLogs },
});
