import { describe, expect, it } from 'vitest';
import {
  OPENING_BALANCE_KEY, accountNotPicked, allocationsFromInputs, autoAllocate, defaultAccountFor, partyDues, paymentAppliedText,
  type BankAccount, type DueBill,
} from './dues';
import { formatMoney } from '../shell/format';

const bill = (id: string, invoiceDate: string, due: number, invoiceNumber: string | null = id): DueBill =>
  ({ id, invoiceNumber, invoiceDate, totalPaise: due, balanceDuePaise: due });

describe('party dues', () => {
  it('puts the opening balance first, then open bills oldest first, same-day bills as they came', () => {
    const dues = partyDues({ contactId: 'c', openingBalancePaise: 900, outstandingPaise: 500, asOf: '2026-04-01' },
      [bill('b3', '2026-03-05', 2000), bill('b1', '2026-03-01', 1000), bill('paid', '2026-02-01', 0), bill('b2', '2026-03-01', 300, null)]);
    expect(dues.map((d) => [d.key, d.duePaise])).toEqual([[OPENING_BALANCE_KEY, 500], ['b1', 1000], ['b2', 300], ['b3', 2000]]);
    expect(dues[0].totalPaise).toBe(900);
    expect(dues[2].label).toBe('— draft —');
    expect(partyDues({ contactId: 'c', openingBalancePaise: 900, outstandingPaise: 0 }, [])).toEqual([]);
  });

  it('spreads an amount oldest first and leaves the rest unplaced', () => {
    const dues = partyDues({ contactId: 'c', openingBalancePaise: 500, outstandingPaise: 500 },
      [bill('mar1', '2026-03-01', 1000), bill('mar5', '2026-03-05', 2000)]);
    expect([...autoAllocate(dues, 1200)]).toEqual([[OPENING_BALANCE_KEY, '5.00'], ['mar1', '7.00']]);
    expect([...autoAllocate(dues, 1_000_000)]).toEqual([[OPENING_BALANCE_KEY, '5.00'], ['mar1', '10.00'], ['mar5', '20.00']]);
    expect([...autoAllocate(dues, 0)]).toEqual([]);
    // The ₹50 opening balance and a ₹100 bill with ₹120 received.
    const small = partyDues({ contactId: 'c', openingBalancePaise: 5000, outstandingPaise: 5000 }, [bill('b', '2026-04-02', 10000)]);
    expect(allocationsFromInputs(autoAllocate(small, 12000))).toEqual({ allocations: [{ invoiceId: 'b', amountPaise: 7000 }], openingBalancePaise: 5000, invalid: false });
  });

  it('reads typed amounts, marking what cannot be read', () => {
    expect(allocationsFromInputs(new Map([['a', 'abc'], ['b', '0'], ['c', ' ']]))).toEqual({ allocations: [], openingBalancePaise: 0, invalid: true });
    expect(allocationsFromInputs(new Map([[OPENING_BALANCE_KEY, '100']]))).toEqual({ allocations: [], openingBalancePaise: 10000, invalid: false });
  });

  it('says what a payment settled', () => {
    const amount = 250000;
    expect(paymentAppliedText(amount, {
      allocations: [{ invoice: { invoiceNumber: 'A-1', balanceDuePaise: 0 } }, { invoice: { invoiceNumber: 'A-2', balanceDuePaise: 0 } }],
      unappliedAmountPaise: 50000,
    }, null)).toBe(`Recorded ${formatMoney(amount)} — A-1 is now fully paid; A-2 is now fully paid. ₹500.00 is held as an advance.`);
    expect(paymentAppliedText(100, { openingBalanceAppliedPaise: 100, allocations: [{ invoice: { invoiceNumber: null, balanceDuePaise: 50 } }] }, 25))
      .toBe('Recorded ₹1.00 — applied to the opening balance, ₹0.25 still due; applied to this invoice, ₹0.50 still due.');
    expect(paymentAppliedText(100, null, null)).toBe('Recorded ₹1.00. It is unallocated and waiting in the payments inbox.');
    expect(paymentAppliedText(100, { openingBalanceAppliedPaise: 100 }, 0)).toBe('Recorded ₹1.00 — the opening balance is now fully paid.');
  });

  it('picks the default account of a pay mode among active accounts, oldest first', () => {
    const acc = (id: string, type: BankAccount['type'], createdAt: string | null, isActive = true): BankAccount => ({ id, name: id, type, createdAt, isActive });
    const accounts = [acc('card', 'CREDIT_CARD', '2026-01-01', false), acc('bank2', 'BANK', '2026-02-02'), acc('bank1', 'BANK', '2026-01-05'), acc('cash', 'CASH', null)];
    expect(defaultAccountFor('CARD', accounts)).toBe('bank1');
    expect(defaultAccountFor('UPI', accounts)).toBe('bank1');
    expect(defaultAccountFor('CASH', accounts)).toBe('cash');
    expect(defaultAccountFor('CHEQUE', accounts)).toBe('');
    expect(accountNotPicked('', accounts)).toBe(true);
    expect(accountNotPicked('', [accounts[0]])).toBe(false);
  });
});
