// The supplier debit-note desk against a fake cloud: the reason gate, a return past what the bill
// still has refused before anything is sent, drafts made line by line with a partial failure, and
// the desk opened from a bill.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import { SupplierDebitNote } from './SupplierDebitNote';
import type { DebitNote } from './returns';

configure({ asyncUtilTimeout: 10_000 });

const bill = {
  id: 'pb1', billNumber: 'GT/9', vendorName: 'Gupta Traders', stage: 'READY_TO_PAY', totalPaise: 100,
  lines: [
    { id: 'l1', lineNumber: 1, description: 'Sugar', quantity: '10', unitCostPaise: 190_000, gstRateBps: 500 },
    { id: 'l2', lineNumber: 2, description: 'Oil', quantity: '4', unitCostPaise: 150_000, gstRateBps: 500 },
    { id: 'l3', lineNumber: 3, description: 'Rice', quantity: '6', unitCostPaise: 100_000, gstRateBps: 500 },
  ],
};

function cloud(notes: DebitNote[], post?: (r: SeenRequest) => Response) {
  return fakeFetch((r) => {
    if (r.path === '/purchases/bills/pb1') return envelope(bill);
    if (r.path.startsWith('/purchases/bills')) return envelope({ items: [bill] });
    if (r.method === 'POST' && r.path === '/debit-notes' && post) return post(r);
    if (r.path.startsWith('/debit-notes')) return envelope({ debitNotes: notes });
    return envelope({ items: [] });
  });
}
const show = () => render(<SupplierDebitNote go={() => {}} onSignedOut={() => {}} billId="pb1" billLabel="GT/9 · Gupta Traders" />);
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const qty = (name: string, value: string) => fireEvent.change(screen.getByLabelText(`Quantity returning of ${name}`), { target: { value } });
const reason = (text: string) => {
  fireEvent.change(document.getElementById('sdn-reason')!, { target: { value: '__other__' } });
  fireEvent.change(screen.getByRole('textbox', { name: 'Reason' }), { target: { value: text } });
};

beforeEach(async () => { await freshShop('b1'); setTrade(null); setTradeSections(null); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('a return against a bill', () => {
  it('opened from a bill has no list; the reason needs three letters', async () => {
    cloud([]);
    show();
    await screen.findByText('Sugar');
    expect(screen.getByText('GT/9 · Gupta Traders')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '← Debit notes' })).toBeNull();
    qty('Sugar', '1');
    reason('ab');
    expect(button('Create draft note').disabled).toBe(true);
    reason('abc');
    expect(button('Create draft note').disabled).toBe(false);
  });

  it('refuses more than the bill still has, before anything is sent', async () => {
    const { seen } = cloud([{ id: 'n0', status: 'ISSUED', purchaseBillLineId: 'l1', quantity: '8', debitNoteNumber: 'DN/1' }]);
    show();
    await screen.findByText('DN/1');
    qty('Sugar', '3');
    reason('Damaged');
    expect(await screen.findByText('Only 2 of Sugar can go back on this bill.')).toBeTruthy();
    expect(button('Create draft note').disabled).toBe(true);
    qty('Sugar', '2');
    expect(screen.queryByText('Only 2 of Sugar can go back on this bill.')).toBeNull();
    expect(button('Create draft note').disabled).toBe(false);
    expect(seen.filter((r) => r.method === 'POST')).toEqual([]);
  });

  it('three lines make three drafts in order; when the second fails, two lines keep their quantities', async () => {
    let n = 0;
    const { seen } = cloud([], () => { n += 1; return n === 2 ? failure(400, 'Oil is not in stock') : envelope({ id: `n${n}`, status: 'DRAFT' }); });
    show();
    await screen.findByText('Sugar');
    qty('Sugar', '1'); qty('Oil', '1'); qty('Rice', '2');
    reason('Damaged');
    fireEvent.click(button('Create 3 draft notes'));
    await screen.findByText('1 of 3 drafts made. Oil is not in stock');
    const posts = seen.filter((r) => r.method === 'POST').map((r) => (r.body as { purchaseBillLineId: string }).purchaseBillLineId);
    expect(posts).toEqual(['l1', 'l2']);
    expect((screen.getByLabelText('Quantity returning of Sugar') as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('Quantity returning of Oil') as HTMLInputElement).value).toBe('1');
    expect((screen.getByLabelText('Quantity returning of Rice') as HTMLInputElement).value).toBe('2');
    expect(screen.getByText('Draft debit note made.')).toBeTruthy();
    await waitFor(() => expect(button('Create 2 draft notes').disabled).toBe(false));
  });

  it('issues a draft after the confirmation', async () => {
    const { seen } = fakeFetch((r) => {
      if (r.path === '/purchases/bills/pb1') return envelope(bill);
      if (r.path.endsWith('/issue')) return envelope({ id: 'n1', status: 'ISSUED', debitNoteNumber: 'DN/7' });
      if (r.path.startsWith('/debit-notes')) return envelope({ debitNotes: [{ id: 'n1', status: 'DRAFT', totalPaise: 199_500, vendorName: 'Gupta Traders' }] });
      return envelope({ items: [] });
    });
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Issue debit note' }));
    expect(screen.getByText(/off what you owe Gupta Traders and moves the stock out\./)).toBeTruthy();
    fireEvent.click(button('Yes, issue it'));
    await screen.findByText('Debit note DN/7 issued.');
    expect(seen.filter((r) => r.method === 'POST').map((r) => r.path)).toEqual(['/debit-notes/n1/issue']);
  });
});

describe('unsold books back to the publisher', () => {
  const books = [
    { productId: 'bk1', name: 'Maths 6', publisher: 'Navneet', onHand: '12', returnable: '10', supplier: 'Book Depot' },
    { productId: 'bk2', name: 'English 6', publisher: 'Navneet', onHand: '5', returnable: '5', supplier: null },
    { productId: 'bk3', name: 'Atlas', publisher: 'Navneet', onHand: '2', returnable: '0' },
  ];
  const desk = (reply: (r: SeenRequest) => Response | null) => fakeFetch((r) => reply(r)
    ?? (r.path.startsWith('/debit-notes') ? envelope({ debitNotes: [] }) : envelope({ items: [] })));
  const showList = () => render(<SupplierDebitNote go={() => {}} onSignedOut={() => {}} />);

  it('is offered only to a shop that makes school kits', async () => {
    setTrade('retail');
    desk(() => null);
    const { unmount } = showList();
    await screen.findByRole('button', { name: 'New debit note' });
    expect(screen.queryByRole('button', { name: 'Return unsold books' })).toBeNull();
    unmount();
    setTradeSections(['stationery']);
    showList();
    expect(await screen.findByRole('button', { name: 'Return unsold books' })).toBeTruthy();
  });

  it('reads the publisher\'s books, holds a quantity past what may go back, and drafts the rest; the list turns to its drafts', async () => {
    setTrade('retail'); setTradeSections(['stationery']);
    const { seen } = desk((r) => {
      if (r.path.startsWith('/stationery/publisher-stock')) return envelope({ publishers: ['Navneet'], items: r.path.includes('publisher=Navneet') ? books : [] });
      if (r.method === 'POST' && r.path === '/stationery/publisher-returns') {
        return envelope({ items: [{ productId: 'bk1', returned: '3' }, { productId: 'bk2', returned: '0', error: 'No purchase bill has these books left' }] });
      }
      return null;
    });
    showList();
    fireEvent.click(await screen.findByRole('button', { name: 'Return unsold books' }));
    await screen.findByRole('dialog', { name: 'Return unsold books to the publisher' });
    await screen.findByText('No books in stock name this publisher. Type the publisher on the book (Add item › Publisher).');
    fireEvent.change(screen.getByLabelText('Publisher'), { target: { value: ' Navneet ' } });
    const maths = await screen.findByLabelText('Books of Maths 6 going back') as HTMLInputElement;
    expect(screen.getByText('Navneet · 12 in stock · 10 can go back · Bought from Book Depot')).toBeTruthy();
    expect((screen.getByLabelText('Books of Atlas going back') as HTMLInputElement).disabled).toBe(true);
    const make = button('Make draft returns');
    expect(make.disabled).toBe(true);
    for (const [text, bad] of [['11', true], ['0', true], ['1.2345', true], ['abc', true], ['10', false], ['2.5', false]] as const) {
      fireEvent.change(maths, { target: { value: text } });
      expect([text, maths.className === 'bad', make.disabled]).toEqual([text, bad, bad]);
    }
    fireEvent.change(maths, { target: { value: '3' } });
    fireEvent.change(screen.getByLabelText('Books of English 6 going back'), { target: { value: '2' } });
    fireEvent.click(make);
    await screen.findByText('Maths 6: 3 drafted for return.');
    expect(screen.getByText('English 6: No purchase bill has these books left')).toBeTruthy();
    expect(seen.filter((r) => r.method === 'POST').map((r) => r.body)).toEqual([{ items: [{ productId: 'bk1', quantity: '3' }, { productId: 'bk2', quantity: '2' }] }]);
    expect(seen.some((r) => r.path.startsWith('/stationery/publisher-stock?publisher=Navneet'))).toBe(true);
    expect(maths.value).toBe('');
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/debit-notes') && r.path.includes('status=DRAFT'))).toBe(true));
    expect(button('Drafts').getAttribute('aria-pressed')).toBe('true');
  });

  it('a failed return shows the cloud\'s message and keeps the quantities', async () => {
    setTrade('retail'); setTradeSections(['stationery']);
    desk((r) => (r.path.startsWith('/stationery/publisher-stock') ? envelope({ publishers: [], items: books })
      : r.path === '/stationery/publisher-returns' ? failure(409, 'Returns are closed today') : null));
    showList();
    fireEvent.click(await screen.findByRole('button', { name: 'Return unsold books' }));
    fireEvent.change(await screen.findByLabelText('Books of Maths 6 going back'), { target: { value: '4' } });
    fireEvent.click(button('Make draft returns'));
    await screen.findByText('Returns are closed today');
    expect((screen.getByLabelText('Books of Maths 6 going back') as HTMLInputElement).value).toBe('4');
  });
});
