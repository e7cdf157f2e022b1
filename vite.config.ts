/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The build stamp: year to second of this build (UTC), 14 digits. Served as /build-id.txt and
// compiled in as __BUILD_ID__, so a page can notice that a newer build is being served.
const BUILD_ID = new Date().toISOString().replace(/\D/g, '').slice(0, 14);
const buildStamp = {
  name: 'build-stamp',
  generateBundle(this: { emitFile(f: { type: 'asset'; fileName: string; source: string }): string }) {
    this.emitFile({ type: 'asset', fileName: 'build-id.txt', source: BUILD_ID });
  },
};

// base './' so the same build is served from the shell's own scheme and from a plain web server.
export default defineConfig({
  root: 'web',
  base: './',
  publicDir: 'public',
  plugins: [react(), buildStamp],
  define: { __BUILD_ID__: JSON.stringify(BUILD_ID) },
  server: { port: 5174, strictPort: true, host: '127.0.0.1' },
  preview: { host: '127.0.0.1' },
  build: {
    outDir: '../build/web',
    emptyOutDir: true,
    sourcemap: false,
    reportCompressedSize: true,
    chunkSizeWarningLimit: 6000,
    // The shell's policy allows fonts and media only from its own origin (default-src 'self'):
    // never inline them as data: addresses.
    assetsInlineLimit: (file: string) => (/\.(woff2?|ttf|otf|wav)$/i.test(file) ? false : undefined),
  },
  test: {
    root: '.',
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx', 'scripts/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['web/setup.testkit.ts'],
    pool: 'threads',
  },
});
