import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import { FACE_WEIGHTS, FAMILY, loadFirstFaces, loadRupeeFaces } from './fonts';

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

describe('the faces of the first screen', () => {
  const fontsDoc = (load: (font: string, text?: string) => Promise<unknown>) => ({ fonts: { load } }) as unknown as Document;

  it('loads every weight\'s first part and answers once all are in, also when one fails', async () => {
    const asked: string[] = [];
    await loadFirstFaces(fontsDoc(async (font, text) => { asked.push(`${font}|${text}`); if (font.startsWith('600')) throw new Error('gone'); }));
    expect(asked).toEqual(FACE_WEIGHTS.map((w) => `${w} 16px "${FAMILY}"|a`));
    await expect(loadFirstFaces({} as Document)).resolves.toBeUndefined();
  });

  it('never holds the first screen past its cap', async () => {
    vi.useFakeTimers();
    try {
      let answered = false;
      const wait = loadFirstFaces(fontsDoc(() => new Promise(() => {})), 400).then(() => { answered = true; });
      await vi.advanceTimersByTimeAsync(399);
      expect(answered).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await wait;
      expect(answered).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
