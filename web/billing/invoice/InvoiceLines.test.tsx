import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetLocalDbForTests } from '../../cloud/localdb';
import type { Product } from '../../items/product';
import { blankRow, type InvoiceFormRow } from './form';
import { InvoiceLines, type LinesProps } from './InvoiceLines';
import { LINE_FIELDS } from '../../trades/lineFields';

const rice = { id: 'p1', name: 'Rice', unit: 'KGS', sellingPricePaise: 4000, defaultGstRateBps: 500, priceIncludesTax: false } as Product & { id: string };

function Grid({ start, ...rest }: { start: InvoiceFormRow[] } & Partial<LinesProps>) {
  const [rows, setRows] = useState(start);
  return (
    <>
      <InvoiceLines rows={rows} onRows={setRows} preview={null} inclusiveDefault={false} taxInvoice pharmacy={false} lineFields={[]}
        canEditItems={false} onSaveHsn={async () => null} billDay="2026-11-28" byAmountOn {...rest} />
      <output data-testid="qty">{rows.map((r) => r.quantity).join(',')}</output>
    </>
  );
}

beforeEach(() => { fakeFetch(() => failure(404, 'Not here')); });

// An owner signed in to shop b1 with a fresh local store, for the tests that write items.
function signedInOwner() {
  beforeEach(async () => {
    await resetLocalDbForTests();
    setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  });
  afterEach(() => { resetSessionForTests(); });
}
afterEach(cleanup);

describe('sell by amount on a line', () => {
  it('works the quantity from the rupees typed, and typing a quantity clears the box', () => {
    render(<Grid start={[{ ...blankRow(), product: rice }]} />);
    const box = screen.getByLabelText('Sell by amount') as HTMLInputElement;
    fireEvent.change(box, { target: { value: '50' } });
    expect(screen.getByTestId('qty').textContent).toMatch(/^1\.19,/);
    expect(screen.getByTestId('by-amount-note').textContent).toBe('1.19 KGS for ₹49.98');
    fireEvent.change(screen.getByLabelText('Quantity of Rice'), { target: { value: '2' } });
    expect(box.value).toBe('');
  });

  it('says so when the item has no price, and marks an unreadable amount', () => {
    render(<Grid start={[{ ...blankRow(), product: { ...rice, sellingPricePaise: null } }]} />);
    const box = screen.getByLabelText('Sell by amount');
    fireEvent.change(box, { target: { value: '50' } });
    expect(screen.getByText('Set the price first, or the amount is too small')).toBeTruthy();
    fireEvent.change(box, { target: { value: '5.555' } });
    expect(box.className).toBe('bad');
  });

  it('is not offered on pieces, nor when the shop has it switched off', () => {
    render(<Grid start={[{ ...blankRow(), product: { ...rice, unit: 'PCS' } }]} />);
    expect(screen.queryByLabelText('Sell by amount')).toBeNull();
    cleanup();
    render(<Grid start={[{ ...blankRow(), product: rice }]} byAmountOn={false} />);
    expect(screen.queryByLabelText('Sell by amount')).toBeNull();
  });
});

describe('a new item from the grid', () => {
  signedInOwner();

  it('is offered only with the right to change the catalogue; the item made goes to the first empty row', async () => {
    render(<Grid start={[{ ...blankRow(), product: rice }, blankRow()]} />);
    expect(screen.queryByRole('button', { name: '+ New item' })).toBeNull();
    cleanup();
    fakeFetch((req) => (req.method === 'POST' && req.path === '/products' ? envelope({ id: 'pr_7', ...(req.body as object) }, 201) : failure(404, 'Not here')));
    render(<Grid start={[{ ...blankRow(), product: rice }, blankRow()]} canEditItems />);
    fireEvent.click(screen.getByRole('button', { name: '+ New item' }));
    fireEvent.change(screen.getByLabelText('Item name'), { target: { value: 'Jaggery' } });
    fireEvent.change(screen.getByLabelText('Selling price (₹)'), { target: { value: '60' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save and use' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect([...document.querySelectorAll('[data-line]')].map((e) => e.getAttribute('data-line'))).toEqual(['Rice', 'Jaggery']);
    // A fresh empty row follows, so the clerk goes on with the next line.
    expect(screen.getByTestId('qty').textContent).toBe('1,1,1');
  });
});

describe('the customer\'s last prices on a line', () => {
  const customer = { id: 'ct_1', displayName: 'Mehta' };
  const bills = [
    { id: 'b1', contactId: 'ct_1', invoiceNumber: 'INV-1', invoiceDate: '2026-11-01', status: 'ISSUED', lines: [{ productId: 'p1', quantity: '5', unit: 'KGS', unitPricePaise: 3800 }] },
    { id: 'b2', contactId: 'ct_1', invoiceNumber: 'INV-2', invoiceDate: '2026-12-01', status: 'ISSUED', lines: [{ productId: 'p1', quantity: '2', unit: 'KGS', unitPricePaise: 3900 }] },
  ];
  const rate = () => (screen.getByLabelText('Rate of Rice') as HTMLInputElement).value;

  it('types the newest into a row without a price, and a click on an older one takes that', async () => {
    render(<Grid start={[{ ...blankRow(), product: rice }]} priceMemory customer={customer} bills={bills} />);
    await waitFor(() => expect(rate()).toBe('39.00'));
    fireEvent.click(screen.getByRole('button', { name: 'Last 2 prices' }));
    fireEvent.click(screen.getByRole('button', { name: /₹38\.00 · Qty 5 KGS/ }));
    expect(rate()).toBe('38.00');
  });

  it('leaves a typed price alone, and offers nothing for a walk-in or with the memory off', async () => {
    render(<Grid start={[{ ...blankRow(), product: rice, priceOverride: '41' }]} priceMemory customer={customer} bills={bills} />);
    expect(await screen.findByRole('button', { name: 'Last 2 prices' })).toBeTruthy();
    expect(rate()).toBe('41');
    cleanup();
    render(<Grid start={[{ ...blankRow(), product: rice }]} priceMemory customer={{ id: 'ct_1', displayName: 'Walk-in customer' }} bills={bills} />);
    render(<Grid start={[{ ...blankRow(), product: rice }]} priceMemory={false} customer={customer} bills={bills} />);
    await act(async () => {});
    expect(screen.queryByRole('button', { name: /Last \d prices/ })).toBeNull();
  });
});

describe('a price list against the last prices', () => {
  const customer = { id: 'ct_1', displayName: 'Mehta' };
  const bills = [{ id: 'b1', contactId: 'ct_1', invoiceNumber: 'INV-1', invoiceDate: '2026-11-01', status: 'ISSUED',
    lines: [{ productId: 'p1', quantity: '1', unitPricePaise: 14000 }] }];
  const rate = () => (screen.getByLabelText('Rate of Rice') as HTMLInputElement).value;
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['online, the cloud prices it from the list: no price is typed', true, ''],
    ['offline, the list\'s rate this computer read is typed', false, '130.00'],
  ])('a list rate beats the last price %s; the last price stays offered', async (_name, online, typed) => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(online);
    render(<Grid start={[{ ...blankRow(), product: rice }]} priceMemory customer={customer} bills={bills} listPriceOf={() => 13000} />);
    expect(await screen.findByRole('button', { name: 'Last 1 prices' })).toBeTruthy();
    await waitFor(() => expect(rate()).toBe(typed));
  });

  it('takes back a last price it typed once the list is known to price the item, never one the clerk typed', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    let listed: number | null | undefined = null;
    const { rerender } = render(<Grid start={[{ ...blankRow(), product: rice }]} priceMemory customer={customer} bills={bills} listPriceOf={() => listed} />);
    await waitFor(() => expect(rate()).toBe('140.00'));
    listed = 13000;
    rerender(<Grid start={[]} priceMemory customer={customer} bills={bills} listPriceOf={() => listed} />);
    await waitFor(() => expect(rate()).toBe(''));
    cleanup();
    listed = null;
    const second = render(<Grid start={[{ ...blankRow(), product: rice, priceOverride: '150' }]} priceMemory customer={customer} bills={bills} listPriceOf={() => listed} />);
    await screen.findByRole('button', { name: 'Last 1 prices' });
    listed = 13000;
    second.rerender(<Grid start={[]} priceMemory customer={customer} bills={bills} listPriceOf={() => listed} />);
    await act(async () => {});
    expect(rate()).toBe('150');
  });

  it('waits while the lists are still read, and types the last price when the list has no rate for the item', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    let listed: number | null | undefined;
    const { rerender } = render(<Grid start={[{ ...blankRow(), product: rice }]} priceMemory customer={customer} bills={bills} listPriceOf={() => listed} />);
    await screen.findByRole('button', { name: 'Last 1 prices' });
    expect(rate()).toBe('');
    listed = null;
    rerender(<Grid start={[]} priceMemory customer={customer} bills={bills} listPriceOf={() => listed} />);
    await waitFor(() => expect(rate()).toBe('140.00'));
  });
});

describe('the GST question on a line', () => {
  const atta = { id: 'p2', name: 'Atta', unit: 'PCS', hsnCode: '1101', sellingPricePaise: 26500, defaultGstRateBps: 500, priceIncludesTax: true } as Product & { id: string };
  const questions = [{ kind: 'HSN' as const, prefix: '1101', except: [], question: 'Is it packed and labelled, or sold loose?',
    options: [{ variant: 'packed', label: 'Packed', rateBps: 500 }, { variant: 'loose', label: 'Loose', rateBps: 0, exempt: true }] }];

  it.each([
    ['an unanswered item on a tax invoice', atta, true, true],
    ['an item already answered', { ...atta, gstVariant: 'loose' }, true, false],
    ['a bill of supply', atta, false, false],
    ['an HSN with one rate', { ...atta, hsnCode: '1006' }, true, false],
  ])('is asked for %s', (_name, product, taxInvoice, asked) => {
    render(<Grid start={[{ ...blankRow(), product }]} taxInvoice={taxInvoice} gstQuestions={questions} onAnswerGst={async () => null} />);
    expect(screen.queryByRole('group', { name: 'GST rate question' }) !== null).toBe(asked);
  });

  it('saves the answer on the row\'s item and shows a failure to save', async () => {
    const answers: string[] = [];
    let reply: string | null = 'Could not save the item';
    render(<Grid start={[{ ...blankRow(), product: atta }]} gstQuestions={questions}
      onAnswerGst={async (row, a) => { answers.push(`${row.product?.id}:${a.variant}:${a.exempt}`); return reply; }} />);
    fireEvent.click(screen.getByRole('button', { name: /^Loose/ }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Could not save the item');
    reply = null;
    fireEvent.click(screen.getByRole('button', { name: /^Packed/ }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(answers).toEqual(['p2:loose:true', 'p2:packed:false']);
  }, 20_000);
});

describe('a vehicle shop\'s lines', () => {
  signedInOwner();

  it('lists the parts that fit the bill\'s vehicle first, marked "Fits", and suggests colours on a line', async () => {
    const part = (id: string, name: string, fits: string[]) => ({ id, name, unit: 'PCS', sellingPricePaise: 30000, defaultGstRateBps: 2800, autoPart: { fits } });
    fakeFetch((req) => (req.method === 'GET' && req.path.startsWith('/products?')
      ? envelope({ items: [part('p1', 'Air filter (Dzire)', ['maruti-suzuki/dzire']), part('p2', 'Air filter (Swift)', ['maruti-suzuki/swift@2018-'])] })
      : failure(404, 'Not here')));
    const colour = LINE_FIELDS.filter((f) => f.key === 'vColour');
    render(<Grid start={[{ ...blankRow(), product: rice }, blankRow()]} lineFields={colour} lineSuggestions={{ vColour: ['Pearl White', 'Black'] }}
      vehicle={{ makes: ['maruti-suzuki'], model: 'swift', year: 2020 }} />);
    const box = screen.getByLabelText('Search items');
    fireEvent.focus(box);
    fireEvent.change(box, { target: { value: 'air filter' } });
    const options = await screen.findAllByRole('option', {}, { timeout: 10_000 });
    await waitFor(() => expect(options.length).toBeGreaterThan(0));
    const names = screen.getAllByRole('option').map((o) => o.textContent ?? '');
    expect(names[0]).toMatch(/^Air filter \(Swift\) Fits/);
    expect(names[1]).not.toMatch(/Fits/);
    expect(screen.getAllByTestId('fits-badge')).toHaveLength(1);
    const list = document.querySelector('datalist[id$="-list"]');
    expect([...(list?.querySelectorAll('option') ?? [])].map((o) => o.getAttribute('value'))).toEqual(['Pearl White', 'Black']);
  }, 20_000);
});

describe('services and rupee-only discounts on the grid', () => {
  const fitting = { id: 'sv_fit', name: 'Frame fitting', sacCode: '998729', sellingPricePaise: 20000 };
  it('offers the shop\'s services in the item search and fills the row with the one picked', async () => {
    render(<Grid start={[blankRow()]} services={[fitting, { id: 'sv_eye', name: 'Eye test', sacCode: null }]} />);
    fireEvent.change(screen.getByLabelText('Search items'), { target: { value: 'fit' } });
    const options = await screen.findAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual(['Frame fittingService · SAC 998729']);
    fireEvent.click(options[0]);
    await screen.findByLabelText('Quantity of Frame fitting');
    // A filled row is followed by a fresh blank row.
    expect(screen.getAllByLabelText('Search items')).toHaveLength(1);
  }, 20_000);

  it('shows only the rupee box, and a percent the line already holds stays in sight', () => {
    render(<Grid start={[{ ...blankRow(), product: rice }, { ...blankRow(), product: { ...rice, id: 'p2', name: 'Wheat' }, discountPct: '5' }]} discount="rupees" />);
    expect(screen.getByText('Disc. ₹')).toBeTruthy();
    expect(screen.queryByLabelText('Discount % of Rice')).toBeNull();
    expect(screen.getByLabelText('Discount ₹ of Rice')).toBeTruthy();
    expect((screen.getByLabelText('Discount % of Wheat') as HTMLInputElement).value).toBe('5');
  });
});
