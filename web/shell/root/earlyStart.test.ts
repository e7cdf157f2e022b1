import { describe, expect, it } from 'vitest';
import { startEarly } from './earlyStart';

describe('the early start', () => {
  it('opens the database and fetches the stores in the counter window only, and lets a failure go', async () => {
    const cases: Array<{ search: string; fails: boolean; begun: string[] }> = [
      { search: '', fails: false, begun: ['open', 'stores'] },
      { search: '?app=main', fails: true, begun: ['open', 'stores'] },
      { search: '?app=customer', fails: false, begun: [] },
    ];
    for (const c of cases) {
      const begun: string[] = [];
      const step = (name: string) => () => { begun.push(name); return c.fails ? Promise.reject(new Error('no database')) : Promise.resolve(); };
      expect(() => startEarly(c.search, step('open'), step('stores'))).not.toThrow();
      await new Promise((r) => setTimeout(r, 0));
      expect(begun).toEqual(c.begun);
    }
  });
});
