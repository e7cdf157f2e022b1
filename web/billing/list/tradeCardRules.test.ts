// When each card beside a bill shows, and how the cloud's replies are read.
import { describe, expect, it } from 'vitest';
import {
  advanceCardApplies, eyeTestApplies, eyeTestLine, heldAdvanceOf, instalmentPlanApplies, instalmentReminder, instalmentsOf,
  nextInstalment, onlineCollectionApplies, payLinkMessage, payLinkOf, readyCardApplies, unlinkedVisits, type CardBill, type EyeTestVisit,
} from './tradeCardRules';

const issued: CardBill = { status: 'ISSUED', invoiceNumber: 'INV-7', balanceDuePaise: 30_000, contactId: 'c1' };

describe('which cards apply', () => {
  it.each([
    ['an issued bill that owes, online', issued, true, false, true, true],
    ['offline', issued, false, false, false, false],
    ['paid in full', { ...issued, balanceDuePaise: 0 }, true, false, false, false],
    ['a draft', { ...issued, status: 'DRAFT', invoiceNumber: null }, true, false, false, false],
    ['cancelled', { ...issued, status: 'CANCELLED' }, true, false, false, false],
    ['cash waiting on this computer', issued, true, true, true, false],
    ['issued without a number yet', { ...issued, invoiceNumber: null }, true, false, true, false],
  ] as const)('%s: advance %s, collection', (_n, bill, online, cash, advance, collection) => {
    expect(advanceCardApplies(bill, online)).toBe(advance);
    expect(onlineCollectionApplies(bill, online, cash)).toBe(collection);
  });

  it.each([
    [{ instalments: '3' }, 'ISSUED', true, true],
    [{ instalments: 6 }, 'ISSUED', true, true],
    [{ instalments: '3' }, 'ISSUED', false, false],
    [{ instalments: '3' }, 'DRAFT', true, false],
    [{ instalments: '1' }, 'ISSUED', true, false],
    [{ instalments: '30' }, 'ISSUED', true, false],
    [{ instalments: 'three' }, 'ISSUED', true, false],
    [null, 'ISSUED', true, false],
  ])('instalments %o on a bill %s (online %s): %s', (tradeFields, status, online, shown) => {
    expect(instalmentPlanApplies({ ...issued, status, tradeFields }, online)).toBe(shown);
  });

  it.each([
    [{ readyOn: '2026-12-20' }, 'ISSUED', true],
    [{ readyOn: '2026-12-20' }, 'DRAFT', false],
    [{ readyOn: '2026-12-20' }, 'CANCELLED', false],
    [{ readyOn: '20/12/2026' }, 'ISSUED', false],
    [{ readyOn: '2026-13-01' }, 'ISSUED', false],
    [{}, 'ISSUED', false],
  ])('ready day %o on a bill %s: %s', (tradeFields, status, shown) => {
    expect(readyCardApplies({ ...issued, status, tradeFields })).toBe(shown);
  });

  it.each([
    ['retail', ['optical'], 'c1', true],
    ['retail', ['general', 'optical'], 'c1', true],
    ['retail', ['optical'], null, false],
    ['retail', ['general'], 'c1', false],
    ['pharmacy', ['optical'], 'c1', false],
    ['retail', null, 'c1', false],
  ])('eye-test visits for %s %o with customer %s: %s', (trade, sections, contactId, shown) => {
    expect(eyeTestApplies(trade, sections, { ...issued, contactId })).toBe(shown);
  });
});

describe('reading the replies', () => {
  it.each([
    [{ advance: { sourceType: 'SALES_ORDER', sourceId: 'so1', sourceNumber: 'SO/1', heldPaise: 500 } }, { sourceType: 'SALES_ORDER', sourceId: 'so1', sourceNumber: 'SO/1', heldPaise: 500 }],
    [{ advance: { sourceType: 'SALES_ORDER', sourceId: 'so1', heldPaise: 0 } }, null],
    [{ advance: { sourceType: 'JOB_ORDER', sourceId: 'jo1', heldPaise: 500 } }, null],
    [{ advance: null }, null],
    [[], null],
  ])('the advance %o', (reply, held) => {
    expect(heldAdvanceOf(reply)).toEqual(held);
  });

  it('a payment link reads alone or inside {link}; an unknown status is none', () => {
    const link = { id: 'l1', url: 'http://127.0.0.1:9/pay/x', amountPaise: 100, status: 'ACTIVE' };
    expect(payLinkOf(link)).toEqual(link);
    expect(payLinkOf({ link })).toEqual(link);
    expect(payLinkOf({ link: null })).toBeNull();
    expect(payLinkOf({ ...link, status: 'SENT' })).toBeNull();
  });

  it('keeps well formed instalments and picks the first not paid in full', () => {
    const rows = instalmentsOf({ items: [
      { seq: 1, dueOn: '2027-01-31', amountPaise: 100, paidPaise: 100, status: 'PAID' },
      { seq: 2, dueOn: 'soon', amountPaise: 100, paidPaise: 0, status: 'DUE' },
      { seq: 3, dueOn: '2027-03-31', amountPaise: 100, paidPaise: 40, status: 'PART_PAID' },
    ] });
    expect(rows.map((r) => r.seq)).toEqual([1, 3]);
    expect(nextInstalment(rows)?.seq).toBe(3);
    expect(nextInstalment(rows.slice(0, 1))).toBeNull();
    expect(instalmentReminder({ customer: 'Asha', number: 'INV-7', row: rows[1], count: 3, shop: 'Nayan Opticals' }))
      .toBe('Namaste Asha, instalment 3 of 3 on bill INV-7 is ₹0.60, due on 31 Mar 2027. Thank you — Nayan Opticals');
  });

  it('the payment link message names the amount, the bill and the link', () => {
    expect(payLinkMessage({ customer: null, number: 'INV-7', amountPaise: 30_000, url: 'http://127.0.0.1:9/pay/x', shop: '' }))
      .toBe('Namaste Customer, ₹300.00 is due on bill INV-7. Pay here: http://127.0.0.1:9/pay/x Thank you — our shop');
  });

  it('an eye-test line names each eye that has a prescription; five free visits at most are offered', () => {
    expect(eyeTestLine({ rx: { rxRightSph: '-1.25', rxLeftSph: '' } })).toMatch(/^Right eye -1\.25/);
    expect(eyeTestLine({ rx: { rxRightSph: '-1.25', rxLeftSph: '-1.00' } })).toContain(' · Left eye -1.00');
    expect(eyeTestLine({ rx: {} })).toBe('');
    const visit = (id: string, invoiceId: string | null): EyeTestVisit => ({ id, visitedOn: '2026-12-01', testedBy: null, rx: {}, invoiceId, invoiceNumber: null });
    const list = [visit('a', 'inv1'), ...['b', 'c', 'd', 'e', 'f', 'g'].map((id) => visit(id, null))];
    expect(unlinkedVisits(list).map((v) => v.id)).toEqual(['b', 'c', 'd', 'e', 'f']);
  });
});
