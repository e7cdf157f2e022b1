import { describe, expect, it } from 'vitest';
import { FACE_WEIGHTS } from '../frame/fonts';
import { FIRST_FACE_FILES, preloadFaces, startEarly } from './earlyStart';

describe('the early start', () => {
  it('asks for the fonts in both windows, opens the database and fetches the stores in the counter window only, and lets a failure go', async () => {
    const cases: Array<{ search: string; fails: boolean; begun: string[] }> = [
      { search: '', fails: false, begun: ['faces', 'open', 'stores'] },
      { search: '?app=main', fails: true, begun: ['faces', 'open', 'stores'] },
      { search: '?app=customer', fails: false, begun: ['faces'] },
    ];
    for (const c of cases) {
      const begun: string[] = [];
      const step = (name: string) => () => { begun.push(name); return c.fails ? Promise.reject(new Error('no database')) : Promise.resolve(); };
      expect(() => startEarly(c.search, step('open'), step('stores'), () => { begun.push('faces'); })).not.toThrow();
      await new Promise((r) => setTimeout(r, 0));
      expect(begun).toEqual(c.begun);
    }
  });

  it('preloads the latin part of every weight the first screen waits for, as fonts are fetched', () => {
    expect(FIRST_FACE_FILES).toHaveLength(FACE_WEIGHTS.length);
    FACE_WEIGHTS.forEach((w, i) => expect(FIRST_FACE_FILES[i]).toContain(`latin-${w}-normal`));
    const doc = document.implementation.createHTMLDocument('x');
    preloadFaces(doc, ['/a.woff2', '/b.woff2']);
    const links = [...doc.head.querySelectorAll('link')];
    expect(links.map((l) => [l.rel, l.getAttribute('as'), l.type, l.crossOrigin, l.getAttribute('href')])).toEqual([
      ['preload', 'font', 'font/woff2', 'anonymous', '/a.woff2'],
      ['preload', 'font', 'font/woff2', 'anonymous', '/b.woff2'],
    ]);
  });
});
