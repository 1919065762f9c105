import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The page lives in src/app; the build goes to dist/, which the desktop
// executable embeds. Addresses are relative so the page works from any origin.
export default defineConfig({
  root: here('./src/app'),
  base: './',
  publicDir: here('./public'),
  build: {
    outDir: here('./dist'),
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 4096,
  },
  worker: { format: 'es' },
});
