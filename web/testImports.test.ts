// The built interface must never pull in a test library or a test helper: every module outside the
// tests (*.test.*) and their helpers (*.testkit.*) is read, and each thing it imports is checked.
import { readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { WEB, importsOf, isTestOnly, shipped } from './imports.testkit';

const TEST_LIBRARIES = /^(vitest|@vitest\/.*|@testing-library\/.*|fake-indexeddb|jsdom|playwright-core|happy-dom)(\/.*)?$/;

/** Why an import is not allowed in a shipped module, or null when it is. */
function forbidden(spec: string): string | null {
  if (TEST_LIBRARIES.test(spec)) return 'a test library';
  if (/^\.\.?\//.test(spec) && (isTestOnly(spec) || /(^|\/)testing(\/|$)/.test(spec))) return 'a test helper';
  return null;
}

describe('reading what a module imports', () => {
  it('finds every form of import and ignores comments', () => {
    const src = [
      "import { vi } from 'vitest';",
      "import type { Seen } from './fakeCloud.testkit';",
      "import './setup.testkit';",
      "export { x } from '../cloud/sync/sync.testkit';",
      "export * from '@testing-library/react';",
      "const kit = await import('./helpers.testkit');",
      "import {\n  a,\n  b,\n} from 'fake-indexeddb/auto';",
      "// import { no } from 'vitest/comment';",
      "/* import { no } from 'jsdom'; */",
      "import React, { useState } from 'react';",
    ].join('\n');
    expect(new Set(importsOf(src))).toEqual(new Set([
      'vitest', './fakeCloud.testkit', './setup.testkit', '../cloud/sync/sync.testkit',
      '@testing-library/react', './helpers.testkit', 'fake-indexeddb/auto', 'react',
    ]));
    expect(importsOf(src)).not.toContain('vitest/comment');
    expect(importsOf(src)).not.toContain('jsdom');
  });

  it.each([
    ['vitest', 'a test library'],
    ['@vitest/expect', 'a test library'],
    ['@testing-library/user-event', 'a test library'],
    ['fake-indexeddb/auto', 'a test library'],
    ['jsdom', 'a test library'],
    ['./fakeServices.testkit', 'a test helper'],
    ['../cloud/sync/sync.testkit.ts', 'a test helper'],
    ['./AppRoot.test', 'a test helper'],
    ['../cloud/testing/fakeCloud', 'a test helper'],
    ['react', null],
    ['./services', null],
    ['./latest', null],
    ['../cloud/testable', null],
    ['idb', null],
  ])('%s is %s', (spec, why) => {
    expect(forbidden(spec)).toBe(why);
  });
});

describe('the shipped interface', () => {
  const files = shipped(WEB);

  it('is read in full, helpers left out', () => {
    const names = files.map((f) => relative(WEB, f));
    expect(names).toContain('main.tsx');
    expect(names).toContain(join('shell', 'root', 'AppRoot.tsx'));
    expect(names.filter((n) => /\.test(kit)?\./.test(n))).toEqual([]);
  });

  it('imports no test library and no test helper', () => {
    const faults: string[] = [];
    for (const f of files) {
      for (const spec of importsOf(readFileSync(f, 'utf8'))) {
        const why = forbidden(spec);
        if (why) faults.push(`${relative(WEB, f)} imports ${why}: ${spec}`);
      }
    }
    expect(faults).toEqual([]);
  });
});
