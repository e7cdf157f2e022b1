import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import type { PreviewTotals } from '../invoiceDraft';
import { itemRowMeta, stockWords } from './pickers';
import { isUtgstPreview, linesCaption, previewTaxRows, statusPillOf, supplyNote } from './status';
import { PREVIEW_PAUSE_MS, PREVIEW_RETRY_MS, usePricePreview } from './usePricePreview';

const totals = (t: Partial<PreviewTotals>): PreviewTotals => ({
  subtotalPaise: 0, discountPaise: 0, roundOffPaise: 0, tcsPaise: 0, totalPaise: 0, cgstPaise: 0, sgstPaise: 0, utgstPaise: 0,
  igstPaise: 0, cessPaise: 0, interState: false, placeOfSupplyStateCode: null, ...t,
});

describe('document words', () => {
  it('a status code in any case finds its pill; an unknown code reads as its own words', () => {
    expect(statusPillOf('issued')).toEqual({ label: 'Issued', tone: 'success' });
    expect(statusPillOf('OPEN')).toEqual({ label: 'Nothing arrived yet', tone: 'warning' });
    expect(statusPillOf('PART_SHIPPED')).toEqual({ label: 'Part shipped', tone: 'neutral' });
  });

  it('tax rows: IGST across states, UTGST in a Union Territory even with nothing charged, cess only when charged', () => {
    expect(previewTaxRows(null).map((r) => r.join(' '))).toEqual(['CGST —', 'SGST —']);
    expect(previewTaxRows(totals({ interState: true, igstPaise: 5791 })).map((r) => r[0])).toEqual(['IGST']);
    const ut = totals({ sgstPaise: 0, placeOfSupplyStateCode: '35' });
    expect(isUtgstPreview(ut)).toBe(true);
    expect(previewTaxRows(ut).map((r) => r[0])).toEqual(['CGST', 'UTGST']);
    expect(supplyNote(ut)).toBe('Within the Union Territory · CGST + UTGST');
    expect(previewTaxRows(totals({ cgstPaise: 90, sgstPaise: 90, placeOfSupplyStateCode: '24', cessPaise: 12 })).map((r) => r[0]))
      .toEqual(['CGST', 'SGST', 'Compensation cess']);
    expect(supplyNote(totals({ interState: true }))).toBe('Inter-state supply · IGST');
    expect([linesCaption(1), linesCaption(3)]).toEqual(['1 item · GST auto-calculated', '3 items · GST auto-calculated']);
  });

  it('picker rows: stock with trailing zeros dropped, out of stock and below zero', () => {
    expect([stockWords('2.500'), stockWords('0'), stockWords('-1'), stockWords('12')]).toEqual(['2.5 in stock', 'Out of stock', 'Stock below zero', '12 in stock']);
    expect(itemRowMeta({ id: 'l1', serverId: 's1', sellingPricePaise: 4400 }, new Map([['s1', '3.000']]), '1701 · 5% GST')).toBe('₹44.00 · 3 in stock · 1701 · 5% GST');
  });

});

describe('price preview', () => {
  beforeEach(() => { vi.useFakeTimers(); });
  afterEach(() => { vi.useRealTimers(); });
  const flush = async (ms: number) => { await act(async () => { await vi.advanceTimersByTimeAsync(ms); }); };

  it('fast changes give one request after the pause, with the newest body; an unchanged body asks nothing more', async () => {
    const send = vi.fn().mockResolvedValue({ totals: { totalPaise: 500 } });
    const { result, rerender } = renderHook(({ body }) => usePricePreview(body, true, send), { initialProps: { body: { q: '1' } as Record<string, unknown> | null } });
    expect(result.current.pricing).toBe(true);
    rerender({ body: { q: '12' } });
    await flush(PREVIEW_PAUSE_MS - 10);
    rerender({ body: { q: '123' } });
    await flush(PREVIEW_PAUSE_MS);
    expect(send).toHaveBeenCalledTimes(1);
    expect(send).toHaveBeenCalledWith({ q: '123' });
    expect(result.current).toMatchObject({ pricing: false, failed: null, refused: false });
    expect(result.current.preview?.totals.totalPaise).toBe(500);
    rerender({ body: { q: '123' } });
    await flush(PREVIEW_PAUSE_MS * 3);
    expect(send).toHaveBeenCalledTimes(1);
  });

  it.each([
    [429, 2, false],
    [422, 1, true],
    [401, 1, false],
  ])('a reply of %i: asked %i times in all, refused %s', async (status, calls, refused) => {
    const send = vi.fn().mockRejectedValueOnce(new ApiError(status, 'No')).mockResolvedValue({ totals: {} });
    const { result } = renderHook(() => usePricePreview({ a: 1 }, true, send));
    await flush(PREVIEW_PAUSE_MS);
    expect(result.current).toMatchObject({ failed: 'No', refused });
    await flush(PREVIEW_RETRY_MS);
    await flush(PREVIEW_PAUSE_MS);
    expect(send).toHaveBeenCalledTimes(calls);
  });

  it('nothing is asked offline or without a body', async () => {
    const send = vi.fn();
    const { result, rerender } = renderHook(({ body, online }) => usePricePreview(body, online, send), { initialProps: { body: { a: 1 } as Record<string, unknown> | null, online: false } });
    rerender({ body: null, online: true });
    await flush(PREVIEW_PAUSE_MS * 2);
    expect(send).not.toHaveBeenCalled();
    expect(result.current).toEqual({ preview: null, pricing: false, failed: null, refused: false });
  });
});
