// Reading the interface's own source files and what each imports, for the tests that check them.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';

export const WEB = __dirname;

const TEST_MODULE = /\.(test|testkit)(\.[cm]?[jt]sx?)?$/;
const SOURCE = /\.[cm]?[jt]sx?$/;

export function isTestOnly(name: string): boolean {
  return TEST_MODULE.test(name);
}

/** What a module names in its static imports, re-exports and dynamic imports. */
export function importsOf(src: string): string[] {
  const code = src.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');
  const out: string[] = [];
  const forms = [
    /\bimport\s+(?:type\s+)?[\w*{}\s,$]*?\s*from\s*(['"])([^'"]+)\1/g,
    /\bexport\s+(?:type\s+)?[\w*{}\s,$]*?\s*from\s*(['"])([^'"]+)\1/g,
    /\bimport\s*(['"])([^'"]+)\1/g,
    /\bimport\s*\(\s*(['"`])([^'"`]+)\1\s*\)/g,
    /\brequire\s*\(\s*(['"`])([^'"`]+)\1\s*\)/g,
  ];
  for (const re of forms) for (const m of code.matchAll(re)) out.push(m[2]);
  return out;
}

/** Every module of the built interface under dir: tests, their helpers and type declarations left out. */
export function shipped(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) {
      if (name !== 'node_modules') shipped(p, out);
    } else if (SOURCE.test(name) && !name.endsWith('.d.ts') && !isTestOnly(name.replace(SOURCE, ''))) {
      out.push(p);
    }
  }
  return out;
}

/** The source file a relative import of `from` names (web-relative, `/` separated), or null for a package or a non-source file. */
export function resolveImport(from: string, spec: string): string | null {
  if (!/^\.\.?\//.test(spec)) return null;
  const base = resolve(dirname(join(WEB, from)), spec.replace(/\?.*$/, ''));
  for (const c of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]) {
    if (SOURCE.test(c) && existsSync(c) && statSync(c).isFile()) return relative(WEB, c).split('\\').join('/');
  }
  return null;
}

/** Each shipped module (web-relative) with the shipped modules it imports. */
export function importGraph(): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const f of shipped(WEB)) {
    const name = relative(WEB, f).split('\\').join('/');
    const to = importsOf(readFileSync(f, 'utf8')).map((s) => resolveImport(name, s)).filter((t): t is string => t !== null);
    graph.set(name, [...new Set(to)]);
  }
  return graph;
}
