// The commission desk: whom it lists by the trade, what it sends for a rate, a limit and a payout,
// and what it refuses before sending anything.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { putRows, resetLocalDbForTests } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import { Commission } from './index';

type Rec = Record<string, unknown>;
let seen: SeenRequest[];
let rates: Rec[];
let items: Rec[];

const person = (id: string, name: string, tags: string[], over: Rec = {}): Rec =>
  ({ id, serverId: id, displayName: name, type: 'CUSTOMER', isActive: true, tags, _sync: 'synced', ...over });
const row = (over: Rec): Rec => ({
  contactId: 'ct_raju', name: 'Raju', salesPaise: 100000, returnsPaise: 0, commissionPaise: 2500, duePaise: 1250, owesPaise: 0,
  creditLimitPaise: null, rateBps: 250, rank: 1, ...over,
});

beforeEach(async () => {
  await resetLocalDbForTests();
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  setTrade('automobile');
  setTradeSections(['parts']);
  rates = [{ id: 'mr_1', contactId: 'ct_raju', rateBps: 250, creditLimitPaise: null }];
  items = [row({})];
  await putRows('contacts', [
    person('ct_raju', 'Raju', ['mechanic']), person('ct_asha', 'Asha', ['mason']),
    person('ct_old', 'Old Mechanic', ['mechanic'], { isActive: false }), person('ct_sup', 'Parts Supplier', ['mechanic'], { type: 'VENDOR' }),
  ] as never);
  ({ seen } = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/auto/mechanic-rates')) return envelope({ items: rates });
    if (req.method === 'GET' && req.path.startsWith('/auto/commission')) {
      return envelope({ items, totalCommissionPaise: 2500, totalDuePaise: 1250, note: 'From 1 bill.', leaderboard: [{ contactId: 'ct_raju', name: 'Raju', netSalesPaise: 100000, commissionPaise: 2500 }] });
    }
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    return envelope({ ok: true }, req.method === 'POST' ? 201 : 200);
  }));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); setTradeSections(null); setTrade(null); });

const writes = () => seen.filter((r) => r.method !== 'GET').map((r) => ({ method: r.method, path: r.path, body: r.body }));
const button = (name: string | RegExp, inside: HTMLElement = document.body) => within(inside).getByRole('button', { name }) as HTMLButtonElement;
const open = async (props: { online?: boolean } = {}) => {
  render(<Commission go={vi.fn()} onSignedOut={() => {}} online={props.online ?? true} />);
  await screen.findByText('Total commission');
};
const personSelect = () => screen.getByRole('combobox', { name: /Mechanic|Mason/ }) as HTMLSelectElement;

describe('the commission desk', () => {
  it.each([
    ['an auto-parts shop lists its mechanics', 'automobile', ['parts'], 'Mechanic', ['-', 'Raju'], 'Mechanic leaderboard'],
    ['a building-material shop lists its masons', 'retail', ['building'], 'Mason / contractor', ['-', 'Asha'], 'Mason leaderboard'],
  ])('%s', async (_, trade, sections, word, options, board) => {
    setTrade(trade as never);
    setTradeSections(sections);
    await open();
    expect(screen.getByRole('combobox', { name: word })).toBeTruthy();
    expect([...personSelect().options].map((o) => o.textContent)).toEqual(options);
    expect(screen.getByText(board)).toBeTruthy();
  });

  it('sends a percent of 2.5 as 250 basis points and refuses what does not read, sending nothing', async () => {
    await open();
    const pct = screen.getByLabelText('Commission %') as HTMLInputElement;
    const save = button('Save');
    for (const [who, typed] of [['', '2'], ['ct_raju', '101'], ['ct_raju', 'abc']]) {
      fireEvent.change(personSelect(), { target: { value: who } });
      fireEvent.change(pct, { target: { value: typed } });
      fireEvent.click(save);
      expect(screen.getByRole('alert').textContent).toBe('Pick a person or a category, and the %');
    }
    expect(writes()).toEqual([]);
    fireEvent.change(pct, { target: { value: '2.5' } });
    await act(async () => { fireEvent.click(save); });
    await waitFor(() => expect(writes()).toEqual([{ method: 'PUT', path: '/auto/mechanic-rates', body: { contactId: 'ct_raju', rateBps: 250 } }]));
    expect(pct.value).toBe('');
  });

  it('keeps a credit limit of 0 from being saved, and removes a limit only when there is one', async () => {
    await open();
    fireEvent.click(button('No limit'));
    const dialog = screen.getByRole('dialog');
    const field = within(dialog).getByLabelText(/Credit limit/) as HTMLInputElement;
    expect(button('Remove the limit', dialog).disabled).toBe(true);
    fireEvent.change(field, { target: { value: '0' } });
    expect(button('Save', dialog).disabled).toBe(true);
    fireEvent.change(field, { target: { value: '5000' } });
    await act(async () => { fireEvent.click(button('Save', dialog)); });
    await waitFor(() => expect(writes()).toEqual([{ method: 'PUT', path: '/auto/mechanic-rates', body: { contactId: 'ct_raju', rateBps: 250, creditLimitPaise: 500000 } }]));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('pays the due from the chosen account, and a set-off in the khata sends no account', async () => {
    items = [row({ contactId: 'ct_asha', name: 'Asha', duePaise: 0, rank: null }), row({})];
    await open();
    const payButtons = screen.getAllByRole('button', { name: 'Pay commission' }) as HTMLButtonElement[];
    expect(payButtons.map((b) => b.disabled)).toEqual([true, false]);  // name order: Asha owes nothing to be paid
    fireEvent.click(payButtons[1]);
    let dialog = screen.getByRole('dialog');
    expect((within(dialog).getByLabelText('Amount') as HTMLInputElement).value).toBe('12.50');
    fireEvent.change(within(dialog).getByLabelText('Paid from'), { target: { value: 'UPI' } });
    await act(async () => { fireEvent.click(within(dialog).getAllByRole('button', { name: 'Pay commission' }).at(-1)!); });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    fireEvent.click(screen.getAllByRole('button', { name: 'Pay commission' })[1]);
    dialog = screen.getByRole('dialog');
    fireEvent.click(button('Adjust in khata', dialog));
    expect(within(dialog).queryByLabelText('Paid from')).toBeNull();
    fireEvent.change(within(dialog).getByLabelText('Amount'), { target: { value: '' } });
    fireEvent.click(within(dialog).getAllByRole('button', { name: 'Adjust in khata' }).at(-1)!);
    expect(within(dialog).getByRole('alert').textContent).toBe('Enter an amount');
    fireEvent.change(within(dialog).getByLabelText('Amount'), { target: { value: '5' } });
    await act(async () => { fireEvent.click(within(dialog).getAllByRole('button', { name: 'Adjust in khata' }).at(-1)!); });
    await waitFor(() => expect(writes()).toEqual([
      { method: 'POST', path: '/auto/commission/settle', body: { contactId: 'ct_raju', amountPaise: 1250, mode: 'PAID', paymentSource: 'UPI' } },
      { method: 'POST', path: '/auto/commission/settle', body: { contactId: 'ct_raju', amountPaise: 500, mode: 'ADJUSTED' } },
    ]));
  });

  it('sends one key for every try of a payout, and a new one for the next payout', async () => {
    let lost = 1;
    ({ seen } = fakeFetch((req) => {
      if (req.method === 'GET' && req.path.startsWith('/auto/mechanic-rates')) return envelope({ items: rates });
      if (req.method === 'GET' && req.path.startsWith('/auto/commission')) {
        return envelope({ items, totalCommissionPaise: 2500, totalDuePaise: 1250, note: '', leaderboard: [] });
      }
      if (req.path === '/auto/commission/settle' && lost-- > 0) return failure(400, 'The cloud could not take it');
      return envelope({ ok: true }, 201);
    }));
    await open();
    const pay = async () => {
      const dialog = screen.getByRole('dialog');
      await act(async () => { fireEvent.click(within(dialog).getAllByRole('button', { name: 'Pay commission' }).at(-1)!); });
    };
    fireEvent.click(screen.getByRole('button', { name: 'Pay commission' }));
    await pay();
    await screen.findByRole('alert');
    await pay();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'Pay commission' }));
    await pay();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const keys = seen.filter((r) => r.path === '/auto/commission/settle').map((r) => r.headers['idempotency-key']);
    expect(keys).toHaveLength(3);
    expect(keys[0]).toBeTruthy();
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[0]);
  });

  it('says so offline and keeps every change off', async () => {
    await open({ online: false });
    expect(screen.getByText('You are offline — this needs the internet.')).toBeTruthy();
    expect([button('Save'), button('Remove'), button('No limit'), button('Pay commission')].map((b) => b.disabled)).toEqual([true, true, true, true]);
  });

  it('sends to Customers when nobody is tagged yet', async () => {
    await resetLocalDbForTests();
    await putRows('contacts', [person('ct_x', 'Untagged', [])] as never);
    const go = vi.fn();
    render(<Commission go={go} online />);
    fireEvent.click(await screen.findByRole('button', { name: 'Customers' }));
    expect(screen.getByText('Tag a customer as mechanic in Customers.')).toBeTruthy();
    expect(go).toHaveBeenCalledWith({ name: 'customers' });
  });
});
