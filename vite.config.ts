/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { writeFileSync } from 'node:fs';
import { relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ocrFilesPlugin } from './scripts/ocr-files.mjs';

// The build stamp: year to second of this build (UTC), 14 digits. Served as /build-id.txt and
// compiled in as __BUILD_ID__, so a page can notice that a newer build is being served.
const BUILD_ID = new Date().toISOString().replace(/\D/g, '').slice(0, 14);
const buildStamp = {
  name: 'build-stamp',
  generateBundle(this: { emitFile(f: { type: 'asset'; fileName: string; source: string }): string }) {
    this.emitFile({ type: 'asset', fileName: 'build-id.txt', source: BUILD_ID });
  },
};

// The speech runtime's bundle carries a require() fallback for Node that a web view never takes;
// left in, it pulls a require shim into the runtime every chunk loads first.
const ortNoRequire = {
  name: 'ort-no-require',
  transform(code: string, id: string) {
    if (!/onnxruntime-web[\\/]dist[\\/].*\.mjs$/.test(id)) return null;
    return { code: code.replace(/typeof require<"u"\?require:/g, 'false?null:').replace(/if\(typeof require<"u"\)return require\.apply\(this,arguments\);/g, ''), map: null };
  },
};

// Which modules went into which chunk and what each chunk imports, beside the build's folder (not in
// it, so it is not shipped): scripts/check-chunks.mjs reads it to prove what a screen's code brings.
const ROOT = fileURLToPath(new URL('.', import.meta.url));
type GraphChunk = { type: string; fileName: string; isEntry: boolean; isDynamicEntry: boolean; facadeModuleId: string | null;
  imports: string[]; dynamicImports: string[]; moduleIds: string[] };
const chunkGraph = {
  name: 'chunk-graph',
  apply: 'build' as const,
  writeBundle(options: { dir?: string }, bundle: Record<string, GraphChunk | { type: string }>) {
    const rel = (id: string) => relative(ROOT, id.replace(/\?.*$/, ''));
    const chunks = Object.values(bundle).filter((c): c is GraphChunk => c.type === 'chunk').map((c) => ({
      file: c.fileName, entry: c.isEntry, dynamic: c.isDynamicEntry, facade: c.facadeModuleId ? rel(c.facadeModuleId) : null,
      imports: c.imports, dynamicImports: c.dynamicImports, modules: c.moduleIds.map(rel),
    }));
    if (options.dir) writeFileSync(`${options.dir.replace(/\/+$/, '')}.chunks.json`, JSON.stringify({ chunks }, null, 1));
  },
};

// Everything the counter's code needs beyond the main chunk goes into one chunk of its own: it is all
// loaded when the counter first shows anyway, and a desk that shares some of it then fetches nothing
// more for that. Left to the automatic split, it came out as some fifty small chunks, and the main
// chunk carried the list of them for the counter's preload. The desk frame (the desk table and where
// each desk's code comes from) joins it: fetched on its own, a first desk waited for it before its own
// code could even be asked for.
// The offline stores' code, which the start waits for before its first paint, is a chunk apart:
// inside the counter's, the sign-in screen waited for the whole counter to be read.
type ModuleGraph = { getModuleInfo(id: string): { importedIds: readonly string[] } | null };
let counterOnly: Set<string> | null = null;
let mainReach: Set<string> | null = null;
let storesOnly: Set<string> | null = null;
function staticReach(from: string, graph: ModuleGraph): Set<string> {
  const seen = new Set<string>();
  const walk = [from];
  while (walk.length) {
    const id = walk.pop()!;
    if (seen.has(id)) continue;
    seen.add(id);
    walk.push(...(graph.getModuleInfo(id)?.importedIds ?? []));
  }
  return seen;
}
function counterKit(id: string, graph: ModuleGraph): string | null {
  if (!counterOnly) {
    const main = staticReach(resolve(ROOT, 'web/main.tsx'), graph);
    mainReach = main;
    const counter = resolve(ROOT, 'web/shell/root/LiveCounter.tsx');
    const frame = resolve(ROOT, 'web/shell/routes/DeskView.tsx');
    storesOnly = new Set([...staticReach(resolve(ROOT, 'web/shell/offlineStores.ts'), graph)].filter((m) => !main.has(m)));
    counterOnly = new Set([...staticReach(counter, graph), ...staticReach(frame, graph)].filter((m) => m !== counter && !main.has(m) && !storesOnly!.has(m)));
  }
  return storesOnly!.has(id) ? 'offline-stores' : counterOnly.has(id) ? 'counter-kit' : mainReach!.has(id) ? 'index' : null;
}

// base './' so the same build is served from the shell's own scheme and from a plain web server.
export default defineConfig({
  root: 'web',
  base: './',
  publicDir: 'public',
  plugins: [react(), buildStamp, chunkGraph, ortNoRequire, ocrFilesPlugin()],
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
    rolldownOptions: { output: { codeSplitting: { groups: [{ name: counterKit, debugName: 'main and counter', includeDependenciesRecursively: false }] } } },
    assetsInlineLimit: (file: string) => (/\.(woff2?|ttf|otf|wav)$/i.test(file) ? false : undefined),
  },
  test: {
    root: '.',
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx', 'scripts/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['web/setup.testkit.ts'],
    pool: 'threads',
    // A desk's first import can take seconds on a loaded machine; a test that hangs still ends.
    testTimeout: 20_000,
  },
});
