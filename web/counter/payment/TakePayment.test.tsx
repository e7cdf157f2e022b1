import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { priceCart, type CounterCart, type CounterPriceContext } from '../cart';
import { defaultCounterConfig, type CounterRules } from '../config';

const completeSale = vi.fn();
vi.mock('./sale', async (orig) => ({ ...(await orig<typeof import('./sale')>()), completeSale: (...a: unknown[]) => completeSale(...a) }));
vi.mock('../../print/delivery', () => ({ previewDocument: vi.fn(async () => ({ slip: { upiBox: 'none' } })) }));

const { TakePayment } = await import('./TakePayment');
const { keepIssuedBill, dropIssuedBill } = await import('./sale');
const { keepRateBoard } = await import('../../trades/jewellery/rateBoard');

const shop = { stateCode: '24', gstin: '24AAKFG5310M1ZE', registrationType: 'regular' } as never;
const ctx = { business: shop, gstBusiness: shop, customer: null, roundOff: false, online: true } as CounterPriceContext;
const item = (paise: number) => ({ id: 'p1', name: 'Ring', sellingPricePaise: paise, defaultGstRateBps: 0, priceIncludesTax: true, serverId: 's1' });

// The sale screen's side of the dialog: the cart lives here and survives the dialog being closed.
function Counter({ start, rules, trade, shop, done }: { start: CounterCart; rules: CounterRules; trade: string; shop?: string; done: () => void }) {
  const [cart, setCart] = useState(start);
  const [shown, setShown] = useState(true);
  return shown ? (
    <TakePayment cart={cart} priced={priceCart(cart.lines, ctx)!} ctx={ctx} rules={rules} trade={trade} online contacts={[]} shop={shop}
      setCustomer={(id) => setCart((c) => ({ ...c, customerId: id }))} setTradeFields={(f) => setCart((c) => ({ ...c, tradeFields: f }))}
      close={() => setShown(false)} done={done} />
  ) : <button type="button" onClick={() => setShown(true)}>Pay again</button>;
}

function open(paise: number, over: Partial<CounterRules> = {}, trade = 'kirana', shop?: string) {
  const cart: CounterCart = { lines: [{ key: 'k', item: item(paise), quantity: '1' }], customerId: null };
  const rules = { ...defaultCounterConfig(trade)!.rules, askCustomer: 'optional' as const, ...over };
  const done = vi.fn();
  render(<Counter start={cart} rules={rules} trade={trade} shop={shop} done={done} />);
  return { done, save: () => screen.getByRole('button', { name: /^Save sale|^Show QR|^Received/ }) as HTMLButtonElement };
}

afterEach(() => { cleanup(); completeSale.mockReset(); dropIssuedBill(); });

describe('TakePayment', () => {
  it('keeps saving off until cash is given; Exact shows no change and Enter saves once', async () => {
    completeSale.mockResolvedValue({ done: { bill: null, server: { id: 'i', number: 'INV-1' }, changePaise: 0, mode: 'CASH', totalPaise: 10000 } });
    const { done, save } = open(10000);
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Cash given'), { target: { value: '50' } });
    expect(screen.getByText('The cash given is less than the total.')).toBeTruthy();
    expect(save().disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Exact' }));
    expect(screen.getByText(/Change to give: .*0\.00/)).toBeTruthy();
    fireEvent.keyDown(screen.getByLabelText('Cash given'), { key: 'Enter' });
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1));
    expect(completeSale).toHaveBeenCalledTimes(1);
    expect(completeSale.mock.calls[0][0].tender).toMatchObject({ split: false, mode: 'CASH', changePaise: 0 });
  });

  it('a split shows the sum problem, stays off for one mode, and saves when the parts add up', () => {
    const { save } = open(10000);
    fireEvent.click(screen.getByRole('button', { name: 'Split payment' }));
    fireEvent.change(screen.getByLabelText('Cash'), { target: { value: '100' } });
    expect(save().disabled).toBe(true);
    expect(screen.queryByText('The parts must add up to the total.')).toBeNull();
    fireEvent.change(screen.getByLabelText('UPI'), { target: { value: '30' } });
    fireEvent.change(screen.getByLabelText('Cash'), { target: { value: '60' } });
    expect(screen.getByText('The parts must add up to the total.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('UPI'), { target: { value: '40' } });
    expect(save().disabled).toBe(false);
  });

  it('refuses jewellery cash of Rs 2,00,000, also as the cash part of a split', () => {
    const { save } = open(25_000_000, { payModes: ['CASH', 'UPI', 'CARD'] }, 'jewellery');
    expect(screen.getByRole('alert').textContent).toMatch(/269ST/);
    fireEvent.click(screen.getByRole('button', { name: 'Split payment' }));
    fireEvent.change(screen.getByLabelText('Cash'), { target: { value: '200000' } });
    fireEvent.change(screen.getByLabelText('UPI'), { target: { value: '50000' } });
    expect(screen.getByRole('alert').textContent).toMatch(/269ST/);
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Cash'), { target: { value: '199999' } });
    fireEvent.change(screen.getByLabelText('UPI'), { target: { value: '50001' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(save().disabled).toBe(false);
  });

  it('single-mode UPI online shows the QR step, then Received', async () => {
    completeSale.mockResolvedValue({ upiWaiting: { id: 'i9', number: 'INV-9', totalPaise: 10000 } });
    const { save } = open(10000, { payModes: ['UPI', 'CASH'] });
    expect(save().textContent).toBe('Show QR');
    fireEvent.click(save());
    await waitFor(() => expect(screen.getByText('Bill INV-9 is issued. Press Received when the money arrives.')).toBeTruthy());
    expect(screen.getByText('No UPI ID is set, so there is no QR. Add it in Settings, then Print settings.')).toBeTruthy();
    expect(save().textContent).toBe('Received');
  });

  it('opened again for a cart whose bill is issued, resumes that bill instead of issuing another', async () => {
    keepIssuedBill({ lines: [{ key: 'k', item: item(10000), quantity: '1' }], customerId: null }, { id: 'i9', number: 'INV-9', totalPaise: 10000 });
    const { save } = open(10000, { payModes: ['UPI', 'CASH'] });
    await waitFor(() => expect(screen.getByText('Bill INV-9 is issued. Press Received when the money arrives.')).toBeTruthy());
    expect(save().textContent).toBe('Received');
    fireEvent.click(screen.getByRole('button', { name: 'Take it another way' }));
    expect(screen.getByLabelText('Cash given')).toBeTruthy();
  });

  it('a Schedule X medicine keeps saving off until the prescription is complete', () => {
    const cart: CounterCart = { lines: [{ key: 'k', item: { ...item(5000), drugSchedule: 'X' } as never, quantity: '1' }], customerId: null };
    const rules = { ...defaultCounterConfig('pharmacy')!.rules, askCustomer: 'optional' as const };
    render(<Counter start={cart} rules={rules} trade="pharmacy" done={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Exact' }));
    const save = screen.getByRole('button', { name: /^Save sale/ }) as HTMLButtonElement;
    expect(screen.getByText('Schedule H1 / X medicine needs the patient name, doctor name and registration no.')).toBeTruthy();
    expect(save.disabled).toBe(true);
    for (const [label, value] of [['Patient name', 'Ravi'], ['Doctor name', 'Dr Shah'], ['Doctor registration no.', 'G-123']]) {
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
    }
    expect(screen.getByText('Schedule H / H1 / X medicine needs the patient address too.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Patient address'), { target: { value: 'Surat' } });
    expect(save.disabled).toBe(false);
  });

  it('takes old gold off what a jeweller\'s customer pays, and sends the old gold with the sale', async () => {
    const r = (metal: string, purity: string, ratePerGramPaise: number) => ({ metal, purity, ratePerGramPaise, rateDay: '2026-12-15' });
    keepRateBoard('shop-gold', { day: '2026-12-15', items: [r('GOLD', '22K', 615_000)], buyingItems: [r('GOLD', '916', 550_000)] });
    completeSale.mockResolvedValue({ done: { bill: null, server: { id: 'i', number: 'INV-2' }, changePaise: 0, mode: 'CASH', totalPaise: 7_123_457 } });
    const { save } = open(7_123_457, {}, 'jewellery', 'shop-gold');
    fireEvent.change(screen.getByLabelText('Old purity'), { target: { value: '22K' } });
    fireEvent.change(screen.getByLabelText('Old weight (g)'), { target: { value: '10.1234' } });
    fireEvent.click(screen.getByRole('button', { name: 'Exact' }));
    expect(screen.getByRole('alert').textContent).toMatch(/^The old gold cannot be valued/);
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Old weight (g)'), { target: { value: '10' } });
    fireEvent.change(screen.getByLabelText('Deduction %'), { target: { value: '8' } });
    expect(screen.getByRole('status').textContent).toMatch(/^Old gold ≈ ₹50,600\.00/);
    // 71,234.57 less 50,600.00 of old gold (10 g at 5,500.00 a gram, less 8%).
    expect(screen.getByText('To pay').parentElement?.querySelector('strong')?.textContent).toMatch(/₹20,634\.57$/);
    fireEvent.click(screen.getByRole('button', { name: 'Exact' }));
    fireEvent.click(save());
    await waitFor(() => expect(completeSale).toHaveBeenCalledTimes(1));
    const sale = completeSale.mock.calls[0][0];
    expect(sale.totalPaise).toBe(2_063_457);
    expect(sale.tender).toMatchObject({ split: false, mode: 'CASH', changePaise: 0 });
    expect(sale.cart.tradeFields).toEqual({ oldMetal: 'GOLD', oldPurity: '22K', oldWt: '10', oldDeduct: '8' });
  }, 20_000);

  it('old gold stays on the cart, so a UPI bill issued with it is resumed when the dialog is opened again', async () => {
    const r = (metal: string, purity: string, ratePerGramPaise: number) => ({ metal, purity, ratePerGramPaise, rateDay: '2026-12-15' });
    keepRateBoard('shop-upi', { day: '2026-12-15', items: [r('GOLD', '22K', 615_000)], buyingItems: [r('GOLD', '916', 550_000)] });
    completeSale.mockImplementation(async (sale: { cart: CounterCart; totalPaise: number }) => {
      keepIssuedBill(sale.cart, { id: 'i7', number: 'INV-7', totalPaise: 7_123_457 });
      return { upiWaiting: { id: 'i7', number: 'INV-7', totalPaise: sale.totalPaise } };
    });
    const { save } = open(7_123_457, { payModes: ['UPI', 'CASH'] }, 'jewellery', 'shop-upi');
    fireEvent.change(screen.getByLabelText('Old purity'), { target: { value: '22K' } });
    fireEvent.change(screen.getByLabelText('Old weight (g)'), { target: { value: ' 10 ' } });
    fireEvent.click(save());
    await waitFor(() => expect(screen.getByText('Bill INV-7 is issued. Press Received when the money arrives.')).toBeTruthy());
    expect(completeSale.mock.calls[0][0].cart.tradeFields).toEqual({ oldMetal: 'GOLD', oldPurity: '22K', oldWt: '10' });
    fireEvent.click(screen.getByRole('button', { name: /close/i }));
    fireEvent.click(screen.getByRole('button', { name: 'Pay again' }));
    await waitFor(() => expect(screen.getByText('Bill INV-7 is issued. Press Received when the money arrives.')).toBeTruthy());
    expect(save().textContent).toBe('Received');
    expect(completeSale).toHaveBeenCalledTimes(1);
  }, 20_000);
});
