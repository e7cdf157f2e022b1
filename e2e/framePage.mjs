// The app's root built around a plain frame of a test (a default-exported counter frame), against
// a given cloud, and served on a free loopback port. The build sits inside the project, so the
// page's imports resolve from its node_modules.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'vite';
import { ROOT, startPreview } from './lib.mjs';

export async function serveFramePage({ frame, apiBase, name }) {
  const entry = `
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { boot } from ${JSON.stringify(join(ROOT, 'web/shell/boot.tsx'))};
import { AppRoot } from ${JSON.stringify(join(ROOT, 'web/shell/root/AppRoot.tsx'))};
import Frame from ${JSON.stringify(frame)};
import ${JSON.stringify(join(ROOT, 'web/styles/index.css'))};
void boot({ render: (el) => createRoot(el).render(createElement(AppRoot, { counter: Frame })) });
`;
  mkdirSync(join(ROOT, 'build'), { recursive: true });
  const work = mkdtempSync(join(ROOT, 'build', `e2e-${name}-`));
  try {
    writeFileSync(join(work, 'entry.js'), entry);
    writeFileSync(join(work, 'index.html'),
      `<!doctype html><html lang="en" data-theme="light"><meta charset="utf-8"><title>${name}</title><div id="root"></div><script type="module" src="./entry.js"></script></html>`);
    const saved = process.env.VITE_API_BASE;
    process.env.VITE_API_BASE = apiBase;
    try {
      await build({
        configFile: join(ROOT, 'vite.config.ts'), root: work, publicDir: false, logLevel: 'warn',
        build: { outDir: join(work, 'out'), emptyOutDir: true, reportCompressedSize: false },
      });
    } finally {
      if (saved === undefined) delete process.env.VITE_API_BASE; else process.env.VITE_API_BASE = saved;
    }
    const web = await startPreview(join(work, 'out'));
    return { url: web.url, stop: () => { web.stop(); rmSync(work, { recursive: true, force: true }); } };
  } catch (error) {
    rmSync(work, { recursive: true, force: true });
    throw error;
  }
}
