import { describe, expect, it } from 'vitest';
import { pageSlicer, shownSlicer, stepsInSlices, type Slicer, type Steps } from './slices';

// Every step is a slice of its own, so the order in which the jobs take their steps shows.
const eachStep = (s: Slicer): Slicer => ({ ...s, due: () => true });

function* steps(name: string, n: number, log: string[], failAt = -1): Steps<string> {
  for (let i = 0; i < n; i += 1) {
    if (i === failAt) throw new Error('broken step');
    log.push(`${name}${i}`);
    yield;
  }
  return name;
}

describe('sliced work of the shown screen', () => {
  it('runs before other sliced work, which goes on once it is done', async () => {
    const log: string[] = [];
    const behind = stepsInSlices(steps('b', 4, log), eachStep(pageSlicer));
    const shown = stepsInSlices(steps('s', 4, log), eachStep(shownSlicer()));
    expect(await Promise.all([behind, shown])).toEqual(['b', 's']);
    // The job behind took its first step before the shown one began, then waited for all of it.
    expect(log).toEqual(['b0', 's0', 's1', 's2', 's3', 'b1', 'b2', 'b3']);
  });

  it('lets the other work go on when the shown job fails or is no longer wanted', async () => {
    const log: string[] = [];
    const behind = stepsInSlices(steps('b', 3, log), eachStep(pageSlicer));
    const failed = stepsInSlices(steps('f', 5, log, 2), eachStep(shownSlicer()));
    await expect(failed).rejects.toThrow('broken step');
    let wanted = true;
    const dropped = stepsInSlices(steps('d', 5, log), eachStep(shownSlicer()), () => !wanted);
    wanted = false;
    expect(await dropped).toBeNull();
    expect(await behind).toBe('b');
    expect(log.filter((x) => x.startsWith('b'))).toEqual(['b0', 'b1', 'b2']);
  });

  it('takes turns with the other work once its screen has gone', async () => {
    const log: string[] = [];
    let onScreen = true;
    // The screen goes after the shown job's third step.
    function* leaving(): Steps<string> {
      for (let i = 0; i < 6; i += 1) { log.push(`s${i}`); if (i === 2) onScreen = false; yield; }
      return 's';
    }
    const behind = stepsInSlices(steps('b', 4, log), eachStep(pageSlicer));
    const shown = stepsInSlices(leaving(), eachStep(shownSlicer(() => onScreen)));
    expect(await Promise.all([behind, shown])).toEqual(['b', 's']);
    expect(log.slice(0, 4)).toEqual(['b0', 's0', 's1', 's2']);
    // Gone from the screen, the list's job no longer holds the other one back.
    expect(log.indexOf('b1')).toBeLessThan(log.indexOf('s5'));
  });
});
