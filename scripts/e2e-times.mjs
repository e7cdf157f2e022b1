// A node:test reporter that writes one JSON line per finished test (file, name, depth, ms), so that
// `make test` can name the slowest end-to-end tests at its end.
import { relative } from 'node:path';

export default async function* times(source) {
  for await (const e of source) {
    if (e.type !== 'test:pass' && e.type !== 'test:fail') continue;
    const { name, nesting, file, details } = e.data;
    yield `${JSON.stringify({ file: file ? relative(process.cwd(), file) : '', name, nesting, ms: Math.round(details?.duration_ms ?? 0), ok: e.type === 'test:pass' })}\n`;
  }
}
