import { describe, expect, it } from 'vitest';
import { scanDraftOf, purchaseBillRoute, expenseRoute } from './handover';
import { fileSizeRefusal, pickScanFiles, tooManyPagesText, whenText } from './limits';

const file = (name: string, type: string) => new File(['x'], name, { type });

describe('scan limits', () => {
  it('refuses a file over 10 MiB with both sizes in MB', () => {
    expect(fileSizeRefusal(12.5 * 1024 * 1024)).toBe('That file is 12.5 MB — the limit is 10 MB.');
    expect(fileSizeRefusal(10 * 1024 * 1024)).toBeNull();
    expect(tooManyPagesText()).toBe('A bill can have at most 10 pages. Choose fewer pictures.');
  });

  it('a drop led by a PDF takes that PDF alone; one led by a picture keeps only the pictures', () => {
    const pdf = file('a.pdf', 'application/pdf'), jpg = file('b.jpg', 'image/jpeg'), png = file('c.png', 'image/png');
    expect(pickScanFiles([pdf, jpg])).toEqual({ pdf });
    expect(pickScanFiles([jpg, pdf, png])).toEqual({ pictures: [jpg, png] });
    expect(pickScanFiles([])).toBeNull();
  });

  it('says how long ago', () => {
    const now = Date.parse('2026-03-14T12:00:00Z');
    expect(['2026-03-14T11:59:40Z', '2026-03-14T11:15:00Z', '2026-03-14T07:00:00Z', '2026-03-11T12:00:00Z', undefined].map((t) => whenText(t, now)))
      .toEqual(['just now', '45 min ago', '5 h ago', '3 days ago', '']);
  });
});

describe('the hand-over to the forms', () => {
  const d = { version: 2, documentKind: 'PURCHASE_BILL', lines: [{ description: 'Rice', gstRateBps: 500 }], totals: { totalPaise: 1050 } };
  it('a purchase bill route carries the draft back out whole', () => {
    const r = purchaseBillRoute(d);
    expect(r).toMatchObject({ name: 'newPurchaseBill', scanV2: true });
    expect(scanDraftOf(r)).toBe(d);
    expect(scanDraftOf({ scanV2: d })).toBe(d);
    expect(scanDraftOf({ draft: { vendorName: 'x' } })).toBeNull();
  });
  it('an expense route carries the prefill', () => {
    expect(expenseRoute(d)).toEqual({ name: 'expenses', scan: { party: '', date: '', amountPaise: 1050, gstRateBps: 500, amountIsPrintedTotal: true } });
  });
});
