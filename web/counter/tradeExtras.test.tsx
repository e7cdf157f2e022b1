import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

vi.mock('../cloud/session', () => ({ currentBusinessId: () => 'shop-1', onSessionChange: () => () => undefined }));

import { setTradePrefsCloud } from '../trades/tradeCloud';
import { setTrade, setTradeSections } from '../trades/tradeStore';
import type { CounterCart } from './cart';
import { CartTradeChips, LineTradeExtra, cartTradeProblem, useCounterTradeFields } from './tradeExtras';

beforeEach(() => setTradePrefsCloud({ getBusinessPreferences: async () => ({ tradePrefs: {} }), updateTradePrefs: async () => ({}) }));
afterEach(() => { cleanup(); setTradePrefsCloud(null); });

const tile = { id: 'p-tile', name: 'Floor tile 2x2', unit: 'BOX', sellingPricePaise: 93000, tradeFields: { coverSqft: '15.5' } };

function Cart({ trade, start }: { trade: string; start: CounterCart }) {
  const [cart, setCart] = useState(start);
  const [open, setOpen] = useState(true);
  const fields = useCounterTradeFields();
  const problem = cartTradeProblem(trade, cart);
  return (
    <>
      <CartTradeChips groups={fields.groups} cart={cart} setCart={setCart} problem={problem} />
      {cart.lines.map((l) => (
        <LineTradeExtra key={l.key} fields={fields.lineFields} fieldOn={fields.fieldOn} line={l} problem={problem?.lineKey === l.key ? problem : null} open={open}
          setLine={(fn) => setCart((c) => ({ ...c, lines: c.lines.map((x) => (x.key === l.key ? fn(x) : x)) }))} />
      ))}
      <p role="alert">{problem?.text ?? ''}</p>
      <button type="button" onClick={() => setOpen((o) => !o)}>toggle line</button>
      <output data-testid="cart">{JSON.stringify(cart)}</output>
    </>
  );
}
const cartNow = () => JSON.parse(screen.getByTestId('cart').textContent ?? '{}') as CounterCart;

describe('trade fields at the counter', () => {
  it('a garage bill: the vehicle chip, a wrong km reading refused with its text and marked, then put right', async () => {
    setTrade('automobile'); setTradeSections(['workshop']);
    const user = userEvent.setup();
    render(<Cart trade="automobile" start={{ lines: [{ key: 'k1', item: { id: 'p1', name: 'Oil filter' }, quantity: '1' }], customerId: null }} />);
    await user.click(await screen.findByRole('button', { name: /^Vehicle/ }));
    await user.type(screen.getByLabelText('Vehicle no.'), 'gj01ab1234');
    fireEvent.change(screen.getByLabelText('Km reading'), { target: { value: '-5' } });
    expect(screen.getByRole('alert').textContent).toBe('Km reading: must be at least 0');
    expect(screen.getByLabelText('Km reading').closest('.tf-field')?.classList.contains('tf-bad')).toBe(true);
    fireEvent.change(screen.getByLabelText('Km reading'), { target: { value: '45210' } });
    expect(screen.getByRole('alert').textContent).toBe('');
    expect(cartNow().tradeFields).toEqual({ vehicleRegNo: 'GJ01AB1234', kmReading: 45210 });
    // Lines of a garage carry no fields of their own here: nothing is drawn under them.
    expect(screen.queryByLabelText('Area (sq ft)')).toBeNull();
  });

  it('a tiles line: the area takes the item coverage along and offers the boxes it needs', async () => {
    setTrade('retail'); setTradeSections(['building']);
    const user = userEvent.setup();
    render(<Cart trade="retail" start={{ lines: [{ key: 'k1', item: tile, quantity: '1' }], customerId: null }} />);
    const area = await screen.findByLabelText('Area (sq ft)');
    expect(screen.queryByRole('button', { name: /^Vehicle/ })).toBeNull();
    await user.type(area, '120');
    await user.type(screen.getByLabelText('Wastage %'), '10');
    expect(cartNow().lines[0].tradeFields).toEqual({ areaSqft: '120', wastagePct: '10', coverSqft: '15.5' });
    expect(screen.getByText('Boxes for 120 sq ft with 10% wastage: 9')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Use 9 boxes' }));
    expect(cartNow().lines[0].quantity).toBe('9');
    // Closed, the line says what it holds in one text and keeps the boxes note.
    await user.click(screen.getByRole('button', { name: 'toggle line' }));
    expect(screen.queryByLabelText('Area (sq ft)')).toBeNull();
    expect(screen.getByText('Area (sq ft) 120 · Wastage % 10')).toBeTruthy();
    expect(screen.getByText('Boxes for 120 sq ft with 10% wastage: 9')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'toggle line' }));
    const again = screen.getByLabelText('Area (sq ft)');
    await user.clear(again);
    await user.type(again, '0');
    expect(screen.getByRole('alert').textContent).toBe('Area (sq ft): not in the right form');
    await user.clear(again);
    await user.clear(screen.getByLabelText('Wastage %'));
    await waitFor(() => expect(cartNow().lines[0].tradeFields).toEqual({ coverSqft: '15.5' }));
  });

  it('the cart check reads the bill, then its lines in order', () => {
    const c: CounterCart = { customerId: null, tradeFields: { kmReading: 5 }, lines: [
      { key: 'a', item: { id: 'p1', name: 'x' }, quantity: '1', tradeFields: { areaSqft: '0' } },
      { key: 'b', item: { id: 'p2', name: 'y' }, quantity: '1', tradeFields: { areaSqft: '-1' } },
    ] };
    expect(cartTradeProblem('retail', c)).toMatchObject({ english: 'Km reading is not used by your trade', key: 'kmReading', lineKey: null });
    expect(cartTradeProblem('retail', { ...c, tradeFields: undefined })).toMatchObject({ key: 'areaSqft', lineKey: 'a' });
    expect(cartTradeProblem('retail', { ...c, tradeFields: undefined, lines: [] })).toBeNull();
  });
});
