import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deriveTds, immediateTdsResult, QUOTE_WAIT_MS, TdsPanel, tdsHandOver, type TdsChoices, type TdsInputs, type TdsResult } from './TdsPanel';

afterEach(() => { cleanup(); vi.useRealTimers(); localStorage.clear(); });

const choices = (c: Partial<TdsChoices> = {}): TdsChoices => ({
  on: true, payer: 'other', section: '194C', rateText: '2', baseChoice: null, typedText: '', declarationOn: false, declarationPan: '', ...c,
});
const inputs = (i: Partial<TdsInputs> = {}): TdsInputs => ({ grossPaise: 100000, direction: 'in', hasKnownBase: false, allowDeclaration: false, ...i });
const billed = { bills: [{ taxablePaise: 84746, totalPaise: 100000 }] };

describe('working out the TDS part', () => {
  it('waits for a base to be chosen when no bill is picked', () => {
    const i = inputs();
    const d = deriveTds(i, choices());
    expect(d.choice).toBe('');
    expect(immediateTdsResult(i, choices(), d)).toBe('pending');
    const picked = choices({ baseChoice: '1800' });
    const d2 = deriveTds(i, picked);
    expect(d2.baseParams).toEqual({ gstRateBps: 1800 });
    expect(immediateTdsResult(i, picked, d2)).toBe('ask');
  });

  it('needs an override for the whole amount on bills that show GST, which only an owner or admin may give', () => {
    const i = inputs(billed);
    expect(deriveTds(i, choices()).baseParams).toEqual({ billTaxablePaise: 84746, billTotalPaise: 100000 });
    const d = deriveTds(i, choices({ baseChoice: 'none' }));
    expect(d.overrideCode).toBe('TDS_BASE_WITH_GST');
    const part = { tdsPaise: 2000, tdsSection: '194C', tdsRateBps: 200, tdsBasePaise: 100000 };
    expect(tdsHandOver(part, d.overrideCode, 'staff', 'the customer insists on it')).toBe('pending');
    expect(tdsHandOver(part, d.overrideCode, 'owner', 'too short')).toBe('pending');
    expect(tdsHandOver(part, d.overrideCode, 'owner', '  the customer insists ')).toEqual({ ...part, tdsOverrideCode: 'TDS_BASE_WITH_GST', tdsOverrideReason: 'the customer insists' });
    expect(tdsHandOver({ ...part, tdsPaise: 0 }, d.overrideCode, 'staff', '')).toEqual({ ...part, tdsPaise: 0 });
  });

  it('raises the other rules: a bill-of-supply shop, and a small payer outside its sections', () => {
    expect(deriveTds(inputs({ ...billed, shopNoGst: true }), choices({ baseChoice: '1800' })).overrideCode).toBe('TDS_BASE_WHOLE');
    const out = inputs({ direction: 'out', allowDeclaration: true, ...billed });
    expect(deriveTds(out, choices({ payer: 'small' })).overrideCode).toBe('TDS_SECTION_PERSON_HUF');
    expect(deriveTds(out, choices({ payer: 'small', section: '194M' })).overrideCode).toBeNull();
    // A declaration needs no override and no quote.
    const decl = choices({ payer: 'small', declarationOn: true, declarationPan: 'abcde1234f' });
    const d = deriveTds(out, decl);
    expect(d.overrideCode).toBeNull();
    expect(immediateTdsResult(out, decl, d)).toEqual({ tdsPaise: 0, tdsSection: '194C', tdsDeclaration: '194C6', tdsDeclarationPan: 'ABCDE1234F' });
    const bad = choices({ declarationOn: true, declarationPan: 'ABCDE12' });
    expect(immediateTdsResult(out, bad, deriveTds(out, bad))).toBe('pending');
  });

  it('uses a known base only below the gross', () => {
    expect(deriveTds(inputs({ hasKnownBase: true, knownBasePaise: 84746 }), choices()).baseParams).toEqual({ basePaise: 84746 });
    const none = deriveTds(inputs({ hasKnownBase: true, knownBasePaise: 100000 }), choices());
    expect([none.choice, none.baseParams]).toEqual(['none', {}]);
  });

  it('holds off for a missing gross, an unreadable amount, or neither rate nor amount', () => {
    const i = inputs(billed);
    for (const [gross, c] of [[0, choices()], [null, choices()], [100000, choices({ typedText: '5x' })], [100000, choices({ rateText: '' })]] as const) {
      const ii = { ...i, grossPaise: gross };
      expect(immediateTdsResult(ii, c, deriveTds(ii, c))).toBe('pending');
    }
    const typedOnly = choices({ rateText: '', typedText: '2,000' });
    const d = deriveTds(i, typedOnly);
    expect([d.rateBps, d.typedPaise, immediateTdsResult(i, typedOnly, d)]).toEqual([null, 200000, 'ask']);
    expect(immediateTdsResult(i, choices({ on: false }), d)).toBeNull();
  });
});

describe('the TDS panel', () => {
  it('asks the quote once the typing settles, shows only the latest reply and hands the part over', async () => {
    vi.useFakeTimers();
    const seen: TdsResult[] = [];
    const ask = vi.fn(async (p: Record<string, string | number>) => ({ tdsPaise: Math.round(Number(p.billTaxablePaise) * Number(p.rateBps) / 10000), basePaise: Number(p.billTaxablePaise), netPaise: 100000 - 1695, typed: false }));
    render(<TdsPanel grossPaise={100000} direction="in" bills={billed.bills} ask={ask} role="staff" onChange={(r) => seen.push(r)} />);
    expect(seen.at(-1)).toBeNull();
    fireEvent.click(screen.getByLabelText('Customer deducted TDS'));
    expect(seen.at(-1)).toBe('pending');
    fireEvent.change(screen.getByLabelText('Rate (%)'), { target: { value: '1' } });
    await act(async () => { await vi.advanceTimersByTimeAsync(QUOTE_WAIT_MS - 50); });
    fireEvent.change(screen.getByLabelText('Rate (%)'), { target: { value: '2' } });
    await act(async () => { await vi.advanceTimersByTimeAsync(QUOTE_WAIT_MS); });
    expect(ask).toHaveBeenCalledTimes(1);
    expect(ask.mock.calls[0][0]).toMatchObject({ grossPaise: 100000, rateBps: 200, section: '194C', billTaxablePaise: 84746, billTotalPaise: 100000 });
    expect(seen.at(-1)).toEqual({ tdsPaise: 1695, tdsSection: '194C', tdsRateBps: 200, tdsBasePaise: 84746 });
    expect(screen.getByTestId('tds-amount').textContent).toBe('₹16.95');
    // A clerk choosing the whole amount is told who can, and the form is held.
    fireEvent.change(screen.getByLabelText('TDS is worked on'), { target: { value: 'none' } });
    await act(async () => { await vi.advanceTimersByTimeAsync(QUOTE_WAIT_MS); });
    expect(screen.getByText('Only the owner or an admin can go against this rule. Pick the usual section or base.')).toBeTruthy();
    expect(seen.at(-1)).toBe('pending');
  });

  it('shows a failed quote and keeps the form held', async () => {
    vi.useFakeTimers();
    const seen: TdsResult[] = [];
    render(<TdsPanel grossPaise={50000} direction="in" bills={billed.bills} ask={async () => { throw new Error(''); }} onChange={(r) => seen.push(r)} />);
    fireEvent.click(screen.getByLabelText('Customer deducted TDS'));
    await act(async () => { await vi.advanceTimersByTimeAsync(QUOTE_WAIT_MS + 10); });
    expect(screen.getByText('Could not work out the TDS')).toBeTruthy();
    expect(seen.at(-1)).toBe('pending');
  });
});
