import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { istDay } from '../../shell/format';
import { useFiledMonthWarning } from './useFiledMonthWarning';

const TEXT = 'A GST return for this month is already filed. A bill dated in it is not in that return — it has to be reported late. Pick a later date, or check with your CA.';
const monthsBack = (n: number) => {
  const [y, m] = istDay().split('-').map(Number) as [number, number];
  const d = new Date(Date.UTC(y, m - 1 - n, 5));
  return d.toISOString().slice(0, 10);
};
const settle = () => act(async () => { for (let i = 0; i < 4; i++) await Promise.resolve(); });

describe('the filed-month warning', () => {
  it('asks only for an earlier month, online, and shows the answer of the day it was asked for', async () => {
    const asked: string[] = [];
    const ask = async (day: string) => { asked.push(day); return { warning: day === monthsBack(2) ? 'filed' : null }; };
    const { result, rerender } = renderHook(({ day, online }) => useFiledMonthWarning(day, online, ask), { initialProps: { day: istDay(), online: true } });
    await settle();
    expect(asked).toEqual([]);
    rerender({ day: monthsBack(2), online: false });
    await settle();
    expect(asked).toEqual([]);
    rerender({ day: monthsBack(2), online: true });
    await settle();
    expect(result.current).toBe(TEXT);
    rerender({ day: monthsBack(3), online: true });
    expect(result.current).toBeNull();
    await settle();
    expect(result.current).toBeNull();
    expect(asked).toEqual([monthsBack(2), monthsBack(3)]);
  });

  it('a failed ask shows nothing', async () => {
    const { result } = renderHook(() => useFiledMonthWarning(monthsBack(2), true, async () => { throw new Error('down'); }));
    await settle();
    expect(result.current).toBeNull();
  });
});
