import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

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
    rollupOptions: {
      // React's "use client" marks in the component libraries mean nothing in a page bundle.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  worker: { format: 'es' },
});
