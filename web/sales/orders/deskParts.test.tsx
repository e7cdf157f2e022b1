import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { fakeFetch, envelope } from '../../cloud/fakeCloud.testkit';
import { DocPaper, advanceGstText, type AdvanceVoucher } from './deskParts';

afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('the order paper and the advance voucher text', () => {
  it('shows only the columns some line has a value for, and one totals pair as the grand total', async () => {
    fakeFetch(() => envelope([]));
    render(<DocPaper title="SALE ORDER" number={['No.', 'SO/1']} partyLabel="Bill To" party="Asha"
      lines={[{ key: '1', name: 'Cake', qty: '1' }, { key: '2', name: 'Box', qty: '2', amount: null }]} totals={[['Total', '₹600.00']]} />);
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['#', 'Item & Description', 'HSN/SAC', 'Qty']);
    expect(document.querySelectorAll('.so-paper-sum')).toHaveLength(1);
    expect(document.querySelector('.so-paper-grand')?.textContent).toBe('Total₹600.00');
  }, 20_000);

  const v = (fields: Partial<AdvanceVoucher>): AdvanceVoucher => ({ id: 'v', number: 'RV/1', kind: 'SERVICE', gstRateBps: 1800, cgstPaise: 0, sgstPaise: 0, igstPaise: 0, ...fields });
  it.each([
    [{ kind: 'GOODS', cgstPaise: 500, sgstPaise: 500 }, 'Nil tax: advance for goods (Notification 66/2017-CT)'],
    [{ cgstPaise: 762, sgstPaise: 763 }, 'GST inside at 18%: CGST ₹7.62 · SGST ₹7.63'],
    [{ igstPaise: 1525 }, 'GST inside at 18%: IGST ₹15.25'],
    [{}, 'No GST on this advance'],
  ])('%o reads %s', (fields, text) => {
    expect(advanceGstText(v(fields))).toBe(text);
  });
});
