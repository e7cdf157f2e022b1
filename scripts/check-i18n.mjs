// Fails when an interface text has no Hindi or Gujarati entry, or a table's placeholders are
// wrong. The check itself is web/i18n/coverage.test.ts, so it also runs with the unit tests.
import { spawnSync } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const r = spawnSync(process.execPath, [join(root, 'node_modules/vitest/vitest.mjs'), 'run', 'web/i18n/coverage.test.ts',
  '--reporter=dot', '--silent'], { cwd: root, env: { ...process.env, NO_COLOR: '1', FORCE_COLOR: '0' }, stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' });
if (r.status === 0) {
  console.log('check-i18n: every interface text has its Hindi and Gujarati entries');
} else {
  const out = `${r.stdout}\n${r.stderr}`;
  const faults = [...out.matchAll(/^\s*\+\s+"(.*)",?\s*$/gm)].map((m) => m[1].replace(/\\"/g, '"'));
  if (faults.length) {
    console.error(`check-i18n: ${faults.length} fault(s):`);
    for (const f of faults) console.error(`  ${f}`);
  } else {
    console.error(out);
  }
}
process.exit(r.status ?? 1);
