import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { blankForm, blankRow, type InvoiceForm, type InvoiceFormRow } from './form';
import { useInvoiceJewellery } from './jewelLines';
import type { Product } from '../../items/product';

const ring = { id: 'ring', name: 'Gold ring', unit: 'PCS', tradeFields: { metal: 'GOLD', purity: '22K', making: '500' } } as unknown as Product & { id: string };
const TAGS: Record<string, unknown> = {
  T1: { tagNo: 'T1', status: 'IN_STOCK', tray: 'Tray 2', netWt: '4.100', grossWt: '4.600', huid: 'AB12CD' },
  T2: { tagNo: 'T2', status: 'SOLD', soldOnBill: 'INV-9', netWt: '9.000' },
};

beforeEach(() => {
  localStorage.clear();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  fakeFetch((req) => {
    const tag = /^\/jewellery\/tags\/by-no\/(.+)$/.exec(req.path)?.[1];
    if (tag) return TAGS[tag] ? envelope(TAGS[tag]) : failure(404, 'Not found');
    if (req.path === '/jewellery/kyc/c9') return envelope({ reached: true, idOnFile: false, message: 'No PAN or other ID on file for this customer.' });
    if (req.path === '/metal-rates') return envelope({ day: '2026-12-15', items: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 700000 }] });
    return failure(404, 'Not here');
  });
});
afterEach(() => { vi.unstubAllGlobals(); resetSessionForTests(); });

function useBill(tag: string, role: string, prefs: string[]) {
  const [form, setForm] = useState<InvoiceForm>(() => ({
    ...blankForm('2026-12-15'), customer: { id: 'c9', displayName: 'Asha' } as never,
    rows: [{ ...blankRow(), product: ring, tradeFields: { tagNo: tag, netWt: '1.000' } } as InvoiceFormRow],
  }));
  const jewel = useInvoiceJewellery({ on: true, shop: 'b1', form, online: true, role, capBps: null, today: '2026-12-15', issued: false, loading: false,
    totalPaise: null, prefOn: (p) => prefs.includes(p), setRows: (fn) => setForm((f) => ({ ...f, rows: fn(f.rows) })) });
  return { form, setForm, jewel };
}

describe('a jeweller\'s bill in the editor', () => {
  it('a line\'s tag fills its weights and HUID from the register, and says so', async () => {
    const { result } = renderHook(() => useBill('T1', 'owner', []));
    await waitFor(() => expect(result.current.form.rows[0].tradeFields).toEqual({ tagNo: 'T1', netWt: '4.100', grossWt: '4.600', huid: 'AB12CD' }));
    await waitFor(() => expect(result.current.jewel.notes.get(result.current.form.rows[0].key)?.tag).toEqual({ text: 'Tag T1 · Tray 2 · 4.100 g · HUID AB12CD', warn: false }));
    expect(result.current.jewel.locked).toEqual([]);
  }, 20_000);

  it('a sold tag leaves the line as it was; an unknown one is named; the customer\'s KYC notice shows', async () => {
    const { result } = renderHook(() => useBill('T2', 'owner', []));
    const key = result.current.form.rows[0].key;
    await waitFor(() => expect(result.current.jewel.notes.get(key)?.tag).toEqual({ text: 'Tag T2 is already sold on bill INV-9.', warn: true }));
    expect(result.current.form.rows[0].tradeFields).toEqual({ tagNo: 'T2', netWt: '1.000' });
    await waitFor(() => expect(result.current.jewel.kyc).toEqual({ ok: false, text: 'No PAN or other ID on file for this customer.' }));
    act(() => result.current.setForm((f) => ({ ...f, rows: f.rows.map((r) => ({ ...r, tradeFields: { ...r.tradeFields, tagNo: 'T404' } })) })));
    await waitFor(() => expect(result.current.jewel.notes.get(key)?.tag).toEqual({ text: 'Tag T404 is not in the tag register.', warn: true }));
  }, 20_000);

  it.each<[string, string[], string[]]>([
    ['staff', ['staff.lockWeight'], ['grossWt', 'stoneWt', 'netWt']],
    ['staff', ['staff.lockWeight', 'staff.lockMaking'], ['grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'wastage']],
    ['accountant', ['staff.lockWeight', 'staff.lockMaking'], []],
  ])('a %s with %j may not change %j', (role, prefs, locked) => {
    const { result } = renderHook(() => useBill('', role, prefs));
    expect(result.current.jewel.locked).toEqual(locked);
  });
});
