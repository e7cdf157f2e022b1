import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ApiError } from '../cloud/errors';
import { PartyStatementCard, statementFigures, type PartyLedger } from './PartyCards';

afterEach(cleanup);
const ledger = (closing: number, extra: Partial<PartyLedger> = {}): PartyLedger => ({ openingBalancePaise: 0, closingBalancePaise: closing, lines: [], ...extra });

describe('the statement figures', () => {
  it('tells a supplier who owes whom, and notes a saved balance that differs', () => {
    const f = statementFigures(ledger(-50000), true, 0);
    expect(f.figure).toBe('You owe ₹500.00');
    expect(f.mismatch).toMatch(/^By their ledger: You owe ₹500.00\./);
    expect(statementFigures(ledger(-50000), true, -50000).mismatch).toBeNull();
    expect(statementFigures(ledger(0), true, null).figure).toBe('Nothing owed either way');
  });

  it('takes advances held off a customer’s dues before comparing them with the ledger', () => {
    const f = statementFigures(ledger(80000, { duesPaise: 100000, advancesHeldPaise: 20000 }), false, null);
    expect([f.figure, f.mismatch]).toEqual(['₹1,000.00', null]);
    expect(f.advance).toBe('Advances held ₹200.00 — paid ahead, not taken off the amount above.');
    expect(statementFigures(ledger(100000, { duesPaise: 100000, advancesHeldPaise: 20000 }), false, null).mismatch).toMatch(/^Their ledger balance for this period is ₹1,000.00/);
  });
});

describe('the statement card', () => {
  it('asks nothing offline or before the first sync', () => {
    const read = async () => { throw new Error('asked'); };
    render(<PartyStatementCard cloudId="ct_1" online={false} supplier={false} read={read} />);
    expect(screen.getByText('The statement needs a connection.')).toBeTruthy();
    cleanup();
    render(<PartyStatementCard cloudId={null} online supplier={false} read={read} />);
    expect(screen.getByText('This party has not synced yet, so there is nothing more to show.')).toBeTruthy();
  });

  it('lists the bill and the payment with the running balance, and words a refusal', async () => {
    const l = ledger(8000, {
      openingBalancePaise: 5000, duesPaise: 3000, from: '2026-04-01', to: '2026-12-15',
      lines: [
        { voucherType: 'INVOICE', voucherNumber: 'INV/1', date: '2026-12-01', debitPaise: 10000, creditPaise: 0, runningBalancePaise: 15000 },
        { voucherType: 'PAYMENT_IN', date: '2026-12-02', debitPaise: 0, creditPaise: 12000, runningBalancePaise: 3000 },
      ],
      closingBalancePaise: 3000,
    });
    render(<PartyStatementCard cloudId="ct_1" online supplier={false} read={async () => l} />);
    expect(await screen.findByText('Invoice INV/1')).toBeTruthy();
    expect(screen.getByText('Payment received')).toBeTruthy();
    expect(screen.getByTestId('statement-figure').textContent).toBe('₹30.00');
    cleanup();
    render(<PartyStatementCard cloudId="ct_1" online supplier={false} read={async () => { throw new ApiError(403, 'no'); }} />);
    expect((await screen.findByRole('alert')).textContent).toBe('Your account can see this party but not their money. Ask the owner for accounting access.');
  });
});
