import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { FACE_WEIGHTS, FAMILY, loadRupeeFaces } from './fonts';

describe('the rupee sign\'s faces fetched ahead', () => {
  it('asks for the sign in every weight the style sheet brings in, once the page is idle', () => {
    const css = readFileSync('web/styles/fonts.css', 'utf8');
    const imported = [...css.matchAll(/plus-jakarta-sans\/(\d+)\.css/g)].map((m) => Number(m[1]));
    expect([...FACE_WEIGHTS]).toEqual(imported);

    const asked: string[] = [];
    let idle: (() => void) | null = null;
    const doc = { fonts: { load: async (font: string, text?: string) => { asked.push(`${font}|${text}`); } } } as unknown as Document;
    loadRupeeFaces(doc, (go) => { idle = go; });
    expect(asked).toEqual([]);
    idle!();
    expect(asked).toEqual(imported.map((w) => `${w} 16px "${FAMILY}"|₹`));
  });

  it('does nothing where the page has no font loading, and a failed fetch is let go', async () => {
    expect(() => loadRupeeFaces({} as Document, (go) => go())).not.toThrow();
    const doc = { fonts: { load: () => Promise.reject(new Error('gone')) } } as unknown as Document;
    expect(() => loadRupeeFaces(doc, (go) => go())).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
  });
});
