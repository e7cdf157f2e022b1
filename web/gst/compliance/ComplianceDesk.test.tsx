import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { setTrade } from '../../trades/tradeStore';
import { ComplianceDesk } from './ComplianceDesk';

// 5 January 2026, 10:00 in India.
const NOW = Date.UTC(2026, 0, 5, 4, 30);
const now = () => NOW;

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); setTrade(null); });

const SETTINGS = { rateBps: 0, section: null, compositionRateBps: null, compositionDefaultBps: 100,
  sections: [{ code: '206C(1F)', label: '206C(1F) Motor vehicle above Rs 10 lakh', until: null }, { code: '206C(1H)', label: '206C(1H) Sale of goods above Rs 50 lakh', until: '2025-03-31' }] };

function desk(registrationType: string, tab?: string) {
  return render(<ComplianceDesk onSignedOut={() => {}} business={{ id: 'b1', registrationType }} tab={tab} now={now} />);
}

const tabNames = () => screen.getAllByRole('tab').map((t) => t.textContent);
const pathsOf = (seen: SeenRequest[], method = 'GET') => seen.filter((r) => r.method === method).map((r) => r.path);

describe('the compliance desk', () => {
  it('shows a regular shop and a composition shop their own tabs, and opens the route\'s tab when it is one of them', async () => {
    fakeFetch(() => envelope({ items: [] }));
    setTrade('kirana');
    const { unmount } = desk('regular', 'stock');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Due Dates & Filing');
    expect(tabNames()).toEqual(['Due dates', 'Late fee', 'Supplier bills (IMS)', 'GSTR-9', 'Reverse charge', 'Stock credit', 'File GSTR-1']);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Stock credit');
    unmount();

    setTrade('other');  // a trade with the TCS panel
    desk('composition', 'ims');
    expect(tabNames()).toEqual(['Due dates', 'Late fee', 'CMP-08 & GSTR-4', 'Reverse charge', 'Stock credit', 'TCS']);
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Due dates');
    await screen.findByText('No returns fall due in the next three months.');
  });

  it('lists the next 90 days of returns with what is filed, late and optional', async () => {
    const fake = fakeFetch(() => envelope({ items: [
      { key: 'GSTR1:122025', form: 'GSTR1', periodLabel: 'Dec 2025', dueDate: '2026-01-11', optional: false, filed: true, overdue: false },
      { key: 'GSTR3B:112025', form: 'GSTR3B', periodLabel: 'Nov 2025', dueDate: '2025-12-20', optional: false, filed: false, overdue: true },
      { key: 'IFF:012026', form: 'IFF', periodLabel: 'Jan 2026', dueDate: '2026-02-13', optional: true, filed: false, overdue: false },
    ] }));
    desk('regular');
    const rows = await screen.findAllByTestId('gc-due');
    expect(rows.map((r) => r.textContent)).toEqual([
      'GSTR-1 · Dec 2025Filed', 'GSTR-3B · Nov 2025Overdue — was due 20 Dec 2025', 'IFF · Jan 2026 (optional)Due 13 Feb 2026',
    ]);
    expect(pathsOf(fake.seen).filter((p) => p.startsWith('/gst-compliance'))).toEqual(['/gst-compliance/calendar?from=2026-01-05&to=2026-04-05']);
  });
});

describe('the late-fee calculator', () => {
  it('offers a composition shop CMP-08 and GSTR-4 with their periods, upper-cases what is typed and shows the cloud\'s cost', async () => {
    const fake = fakeFetch((req) => req.path.startsWith('/gst-compliance/late-fee')
      ? envelope({ dueDate: '2026-10-18', lateFee: { daysLate: 30, totalPaise: 0, citation: 'CMP-08 is a statement of tax' },
        interest: { days: 30, cashTaxPaise: 1_000_000, interestPaise: 14_795, citation: 'CGST Act s.50(1): 18% a year' }, totalPaise: 14_795, alreadyFiled: true })
      : envelope({ items: [] }));
    desk('composition', 'late');
    const period = await screen.findByLabelText('Period (082026, Q22026 or FY2025)') as HTMLInputElement;
    expect(screen.getAllByRole('group', { name: 'Return' })[0].textContent).toBe('CMP-08GSTR-4');
    expect(period.value).toBe('Q32025');
    fireEvent.click(screen.getByRole('button', { name: 'GSTR-4' }));
    expect(period.value).toBe('FY2024');
    fireEvent.click(screen.getByRole('button', { name: 'CMP-08' }));
    fireEvent.change(period, { target: { value: ' q22026' } });
    expect(period.value).toBe('Q22026');
    expect((screen.getByLabelText('Filing / paying on (YYYY-MM-DD)') as HTMLInputElement).value).toBe('2026-01-05');

    fireEvent.change(period, { target: { value: 'Q5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Work out the cost' }));
    expect(screen.getByRole('alert').textContent).toBe('Type a quarter like Q22026.');
    fireEvent.change(period, { target: { value: 'q22026' } });
    fireEvent.click(screen.getByRole('button', { name: 'Work out the cost' }));
    const answer = await screen.findByTestId('gc-late-answer');
    expect(pathsOf(fake.seen).filter((p) => p.startsWith('/gst-compliance/late-fee'))).toEqual(['/gst-compliance/late-fee?returnType=CMP08&period=Q22026&filedOn=2026-01-05']);
    expect(within(answer).getByText('Interest 18% a year on ₹10,000.00 tax').nextSibling!.textContent).toBe('₹147.95');
    expect(within(answer).getByText('Total cost of the delay').nextSibling!.textContent).toBe('₹147.95');
    expect(within(answer).getByText('This return is already filed — this is what the delay cost.')).toBeTruthy();
    expect(within(answer).getByText('CMP-08 is a statement of tax · CGST Act s.50(1): 18% a year')).toBeTruthy();
  });
});

describe('the TCS and composition rates', () => {
  it('saves the TCS rate in basis points, refuses one above 10 % and saves a blank as none', async () => {
    const fake = fakeFetch((req) => envelope(req.method === 'PUT' ? { ...SETTINGS, ...(req.body as object) } : SETTINGS));
    setTrade('other');
    desk('regular', 'tcs');
    const rate = await screen.findByLabelText('TCS on every sale (%) — 0 for none');
    expect(within(screen.getByLabelText('Section')).getAllByRole('option').map((o) => o.textContent)).toEqual(['—', '206C(1F) Motor vehicle above Rs 10 lakh']);
    const save = screen.getByRole('button', { name: 'Save' });
    const puts = () => fake.seen.filter((r) => r.method === 'PUT').map((r) => r.body);

    fireEvent.change(rate, { target: { value: '10.01' } });
    fireEvent.click(save);
    expect(screen.getByRole('alert').textContent).toBe('Type a rate between 0 and 10%');
    expect(puts()).toEqual([]);

    fireEvent.change(rate, { target: { value: '10' } });
    fireEvent.change(screen.getByLabelText('Section'), { target: { value: '206C(1F)' } });
    fireEvent.click(save);
    await screen.findByText('Saved');
    fireEvent.change(rate, { target: { value: ' ' } });
    fireEvent.change(screen.getByLabelText('Section'), { target: { value: '' } });
    fireEvent.click(save);
    await waitFor(() => expect(puts()).toEqual([{ rateBps: 1000, section: '206C(1F)' }, { rateBps: 0, section: null }]));
  });

  it('keeps the composition rate\'s Save off until another rate is picked', async () => {
    const fake = fakeFetch((req) => {
      if (req.path.startsWith('/gst-compliance/tcs/settings')) return envelope(req.method === 'PUT' ? { ...SETTINGS, compositionRateBps: 500 } : SETTINGS);
      if (req.path.startsWith('/gst-compliance/cmp-08')) return envelope({ periodLabel: 'Oct–Dec 2025', dueDate: '2026-01-18', rateBps: 100, outward: { valuePaise: 1_000_000, cgstPaise: 5_000, sgstPaise: 5_000 }, inwardReverseCharge: {}, totalTaxPaise: 10_000 });
      return envelope({ fyLabel: 'FY 2024-25', dueDate: '2025-04-30', table5: [], table4: { A: { taxablePaise: 0 } }, notes: [] });
    });
    desk('composition', 'annual');
    const rate = await screen.findByLabelText('Composition tax rate') as HTMLSelectElement;
    expect([...rate.options].map((o) => o.textContent)).toEqual(['1% · usual for your trade', '5%', '6%']);
    const save = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    const cmp = await screen.findByTestId('gc-cmp08');
    expect(within(cmp).getByText('Tax at 1% (CGST + SGST/UTGST)').nextSibling!.textContent).toBe('₹100.00');
    expect(screen.getByText('CMP-08 · Oct–Dec 2025 · due 18 Jan 2026')).toBeTruthy();
    fireEvent.change(rate, { target: { value: '500' } });
    expect(save.disabled).toBe(false);
    fireEvent.click(save);
    await screen.findByText('Saved');
    expect(fake.seen.filter((r) => r.method === 'PUT').map((r) => r.body)).toEqual([{ compositionRateBps: 500 }]);
    expect(save.disabled).toBe(true);
    // The quarter's card reads again at the new rate.
    await waitFor(() => expect(pathsOf(fake.seen).filter((p) => p.startsWith('/gst-compliance/cmp-08')).length).toBe(2));
  });
});

describe('the stock-credit tab', () => {
  const ITEM = { productId: 'p1', name: 'Cough syrup', reason: 'EXPIRED', quantity: '4', unit: 'BTL', itcPaise: 1_200 };
  const loss = (confirmed: unknown) => ({ suggestedPaise: 1_200, items: [ITEM], missingCostEntries: 2, confirmed });

  it('confirms 0 of a suggested Rs 12 only with a reason, shows the breach and takes it back', async () => {
    let confirmed: unknown = null;
    const fake = fakeFetch((req) => {
      if (req.path.startsWith('/billing-reports/gstr-3b/loss-reversal')) {
        if (req.method === 'POST') {
          const b = req.body as { amountPaise: number; reason?: string };
          confirmed = { at: '2026-01-05T05:00:00.000Z', paise: b.amountPaise, suggestedPaise: 1_200, reason: b.reason ?? null };
        }
        if (req.method === 'DELETE') confirmed = null;
        return envelope(loss(confirmed));
      }
      return envelope({});
    });
    desk('regular', 'stock');
    const card = await screen.findByRole('region', { name: 'Credit on lost stock (GSTR-3B 4(B)(1))' });
    expect((within(card).getByLabelText('Month') as HTMLInputElement).value).toBe('2025-12');
    await within(card).findByText('Cough syrup');
    expect(within(card).getByText('Expired')).toBeTruthy();
    expect(within(card).getByText('4 BTL')).toBeTruthy();
    expect(within(card).getByText('Movements with no cost on the item: 2. They carry no credit here.')).toBeTruthy();
    expect(pathsOf(fake.seen).filter((p) => p.startsWith('/billing'))[0]).toBe('/billing-reports/gstr-3b/loss-reversal?from=2025-12-01&to=2025-12-31');

    fireEvent.click(within(card).getByRole('button', { name: 'Pay back a different amount' }));
    const form = within(card).getByRole('form', { name: 'Pay back a different amount' });
    fireEvent.change(within(form).getByLabelText('Amount to pay back (rupees)'), { target: { value: '20' } });
    expect((within(form).getByRole('button', { name: 'Confirm this amount' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.change(within(form).getByLabelText('Amount to pay back (rupees)'), { target: { value: '0' } });
    const anyway = within(form).getByRole('button', { name: 'Save anyway - I am responsible' }) as HTMLButtonElement;
    expect(within(form).getByRole('note').textContent).toBe('This breaks the rule that credit on lost, expired or written-off stock is paid back in the GST return (CGST Act s.17(5)(h)). You are responsible.');
    const reason = within(form).getByLabelText('Reason');
    fireEvent.change(reason, { target: { value: '  too short ' } });
    expect(anyway.disabled).toBe(true);
    fireEvent.change(reason, { target: { value: '  Supplier replaced the bottles  ' } });
    expect(anyway.disabled).toBe(false);
    fireEvent.click(anyway);

    await within(card).findByText('Confirmed on 05 Jan 2026: ₹0.00 is paid back in GSTR-3B table 4(B)(1).');
    expect(fake.seen.find((r) => r.method === 'POST')!.body).toEqual({ from: '2025-12-01', to: '2025-12-31', amountPaise: 0, reason: 'Supplier replaced the bottles' });
    expect(within(card).getByRole('note').textContent).toMatch(/You are responsible\. Reason: Supplier replaced the bottles$/);
    fireEvent.click(within(card).getByRole('button', { name: 'Take this back' }));
    await within(card).findByRole('button', { name: 'Pay back ₹12.00 (confirm)' });
    expect(fake.seen.filter((r) => r.method === 'DELETE').map((r) => r.path)).toEqual(['/billing-reports/gstr-3b/loss-reversal?from=2025-12-01&to=2025-12-31']);
  });

  it('shows a rule refusal with its red line, and another failure with its message', async () => {
    let answer = () => failure(422, 'Paying back less than the suggestion needs a reason.', { code: 'RULE_OVERRIDE_NEEDED', ruleCode: 'ITC_LOSS_REVERSAL_SKIPPED' });
    fakeFetch((req) => (req.method === 'POST' ? answer() : envelope(loss(null))));
    desk('regular', 'stock');
    const card = await screen.findByRole('region', { name: 'Credit on lost stock (GSTR-3B 4(B)(1))' });
    fireEvent.click(await within(card).findByRole('button', { name: 'Pay back ₹12.00 (confirm)' }));
    expect((await within(card).findByRole('alert')).textContent).toBe('Paying back less than the suggestion needs a reason. This breaks the rule that credit on lost, expired or written-off stock is paid back in the GST return (CGST Act s.17(5)(h)). You are responsible.');
    answer = () => failure(409, 'This month is already confirmed.');
    fireEvent.click(within(card).getByRole('button', { name: 'Pay back ₹12.00 (confirm)' }));
    await waitFor(() => expect(within(card).getByRole('alert').textContent).toBe('This month is already confirmed.'));
  });

  it('asks for the stock held the day before the new status starts', async () => {
    const fake = fakeFetch((req) => req.path.startsWith('/billing-reports/itc-stock')
      ? envelope({ kind: 'ITC-01', asOn: '2026-03-31', deadline: '2026-05-01', daysLeft: 116, totals: { creditPaise: 25_000_000 }, needsCaCertificate: true, itemsWithoutInvoice: 3, notes: [],
        invoices: [{ billId: 'pb1', vendorName: null, vendorGstin: '24AABCA1234F1Z5', billNumber: 'AD-7', billDate: '2026-02-10', items: [{ name: 'Tea', quantity: '10' }, { name: 'Sugar', quantity: '2.5' }], taxablePaise: 100_000, creditPaise: 25_000_000 }] })
      : envelope(loss(null)));
    desk('regular', 'stock');
    const card = await screen.findByRole('region', { name: 'Stock credit when your GST status changes' });
    const starts = within(card).getByLabelText('New status starts on') as HTMLInputElement;
    expect(starts.value).toBe('2026-01-05');
    fireEvent.change(starts, { target: { value: '2026-04-01' } });
    fireEvent.click(within(card).getByRole('button', { name: 'Show the list' }));
    const list = await within(card).findByTestId('gc-stock-list');
    expect(pathsOf(fake.seen).filter((p) => p.startsWith('/billing-reports/itc-stock'))).toEqual(['/billing-reports/itc-stock?kind=ITC-01&asOn=2026-03-31']);
    expect(within(list).getByText('Stock credit to claim (form ITC-01)')).toBeTruthy();
    expect(list.textContent).toContain('Stock held on 31 Mar 2026 · Last day for form ITC-01: 01 May 2026 (days left: 116)');
    expect(list.textContent).toContain('-24AABCA1234F1Z5 · AD-7 · 10 Feb 2026');
    expect(within(list).getByText('Tea x 10, Sugar x 2.5')).toBeTruthy();
    expect(within(list).getByText('This is above Rs 2 lakh, so a CA or cost accountant must certify the claim (Rule 40(1)(d)).')).toBeTruthy();
    // Another choice hides the list until it is asked again.
    await act(async () => { fireEvent.change(within(card).getByLabelText('What is changing?'), { target: { value: 'ITC-03' } }); });
    expect(within(card).queryByTestId('gc-stock-list')).toBeNull();
  });
});
