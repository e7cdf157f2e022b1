// @vitest-environment node
// The PDF must stand up to the strict checker and render in a real reader, page by page.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, it } from 'vitest';
import { pagePdf, pageSizePt } from './pagePdf';

const run = promisify(execFile);
const JPEG_TALL = Buffer.from('/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdBRkxOUlNSMj5aYVpQYEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT0//wAARCAAYABADASIAAhEBAxEB/8QAFgABAQEAAAAAAAAAAAAAAAAAAAQG/8QAFRABAQAAAAAAAAAAAAAAAAAAABP/xAAVAQEBAAAAAAAAAAAAAAAAAAAGA//EABoRAAEFAQAAAAAAAAAAAAAAAAACExVRYRT/2gAMAwEAAhEDEQA/AM3QoloUXjMFsjpJQoBzzooGvrs//9k=', 'base64');
const JPEG_WIDE = Buffer.from('/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAAUAB4DASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAb/xAAZEAEAAgMAAAAAAAAAAAAAAAAAFGECE1H/xAAVAQEBAAAAAAAAAAAAAAAAAAAABP/EABURAQEAAAAAAAAAAAAAAAAAAAAT/9oADAMBAAIRAxEAPwCvnWTrTM6ydaeiWymnWTrTM6ydZQsn92fTdn0EiE3Z9N2fQB//2Q==', 'base64');
const pages = [
  { jpeg: new Uint8Array(JPEG_TALL), width: 16, height: 24 },
  { jpeg: new Uint8Array(JPEG_WIDE), width: 30, height: 20 },
  { jpeg: new Uint8Array(JPEG_TALL), width: 16, height: 24 },
];

async function tool(name: string): Promise<boolean> {
  try { await run('sh', ['-c', `command -v ${name}`]); return true; } catch { return false; }
}
const dir = mkdtempSync(join(tmpdir(), 'pagepdf-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe('pagePdf', () => {
  it('sizes pages to 842 points on the longer side', () => {
    expect(pageSizePt(16, 24)).toEqual({ w: 561.33, h: 842 });
    expect(pageSizePt(30, 20)).toEqual({ w: 842, h: 561.33 });
  });

  it('lays out the objects and a cross-reference table whose offsets point at them', () => {
    const bytes = pagePdf(pages);
    const text = Buffer.from(bytes).toString('latin1');
    expect(text.startsWith('%PDF-1.4\n')).toBe(true);
    expect(text).toContain('/Kids [3 0 R 6 0 R 9 0 R] /Count 3');
    expect(text).toContain('/MediaBox [0 0 842 561.33]');
    expect(text).toContain('q 561.33 0 0 842 0 0 cm /Im0 Do Q');
    const xref = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)![1]);
    expect(text.slice(xref, xref + 4)).toBe('xref');
    const entries = text.slice(xref).split('\n').slice(2, 2 + 12);
    expect(entries[0]).toBe('0000000000 65535 f ');
    entries.slice(1).forEach((e, i) => expect(text.slice(Number(e.slice(0, 10)))).toMatch(new RegExp(`^${i + 1} 0 obj`)));
  });

  it('passes qpdf --check and renders every page in poppler', async () => {
    const have = { qpdf: await tool('qpdf'), pdfinfo: await tool('pdfinfo'), pdftoppm: await tool('pdftoppm') };
    const missing = Object.entries(have).filter(([, ok]) => !ok).map(([n]) => n);
    if (missing.length && process.env.CI !== 'true') {
      console.warn(`pagePdf: skipped the reader check, missing ${missing.join(', ')} (scripts/setup.sh installs them)`);
      return;
    }
    const file = join(dir, 'three.pdf');
    writeFileSync(file, pagePdf(pages));
    const check = await run('qpdf', ['--check', file]);
    expect(check.stdout).toContain('No syntax or stream encoding errors');
    const info = await run('pdfinfo', [file]);
    expect(info.stdout).toMatch(/Pages:\s+3/);
    expect(info.stdout).toMatch(/Page size:\s+561\.33 x 842 pts/);
    await run('pdftoppm', ['-r', '10', '-png', file, join(dir, 'pg')]);
    const shown = await run('sh', ['-c', `ls "${dir}" | grep -c '^pg-.*\\.png$'`]);
    expect(shown.stdout.trim()).toBe('3');
    const err = await run('pdftoppm', ['-r', '10', '-png', file, join(dir, 'again')]).then((r) => r.stderr);
    expect(err).toBe('');
  });
});
