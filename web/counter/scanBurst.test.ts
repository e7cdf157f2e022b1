import { describe, expect, it } from 'vitest';
import { scanBurst, type BurstKey } from './scanBurst';

/** Keys at the given gaps (ms before each key; the first at 1000). */
function run(keys: Array<[string, number] | [string, number, Partial<BurstKey>]>) {
  const b = scanBurst();
  let t = 1000;
  return keys.map(([key, gap, mods]) => { t += gap; return b.feed({ key, time: t, ...mods }); });
}
const steps = (keys: Parameters<typeof run>[0]) => run(keys).map((s) => (s === null ? '-' : s.kind === 'char' ? 'c' : `scan:${s.code}`)).join(' ');

describe('scanner bursts', () => {
  it.each([
    ['a fast code ending in Enter is a scan', [['8', 0], ['9', 8], ['0', 8], ['1', 8], ['Enter', 10]], '- c c c scan:8901'],
    ['Shift for capitals neither adds nor breaks it', [['A', 0], ['Shift', 5], ['B', 5], ['Shift', 5], ['C', 5], ['Enter', 5]], '- - c - c scan:ABC'],
    ['slow typing is no scan: Enter does what it always does', [['1', 0], ['2', 200], ['3', 180], ['Enter', 150]], '- - - -'],
    ['a pause before Enter is no scan', [['1', 0], ['2', 5], ['3', 5], ['Enter', 400]], '- c c -'],
    ['too short to be a code', [['1', 0], ['2', 5], ['Enter', 5]], '- c -'],
    ['a slow key then a fast code: the code alone', [['x', 0], ['8', 900], ['9', 5], ['0', 5], ['Enter', 5]], '- - c c scan:890'],
    ['a key that is no character breaks the burst', [['1', 0], ['2', 5], ['ArrowDown', 5], ['3', 5], ['4', 5], ['Enter', 5]], '- c - - c -'],
    ['Ctrl with a key breaks it; Ctrl+Enter is never a scan', [['1', 0], ['2', 5], ['3', 5], ['Enter', 5, { ctrlKey: true }]], '- c c -'],
    ['two scans in a row are two codes', [['1', 0], ['2', 5], ['3', 5], ['Enter', 5], ['4', 5], ['5', 5], ['6', 5], ['Enter', 5]], '- c c scan:123 - c c scan:456'],
  ] as const)('%s', (_name, keys, want) => {
    expect(steps(keys as never)).toBe(want);
  });
});
