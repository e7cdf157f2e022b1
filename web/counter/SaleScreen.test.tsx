import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { putRows, resetLocalDbForTests, type LocalRow } from '../cloud/localdb';
import { ean13CheckDigit } from '../items/codes';
import { defaultCounterConfig, type CounterConfig } from './config';
import { SaleScreen } from './SaleScreen';
import { counterKey } from './keys';
import { isCounterBusy } from './busy';

vi.mock('../items/beep', () => ({ scanBeep: vi.fn(), prepareBeep: vi.fn() }));

const row = (id: string, f: Record<string, unknown>): LocalRow => ({ id, serverId: `s_${id}`, _sync: 'synced', _error: null, updatedAt: '2026-12-01T00:00:00Z', ...f });
const products = [
  row('tea', { name: 'Assam tea 250 g', barcode: '8901030865279', unit: 'PCS', sellingPricePaise: 14000, defaultGstRateBps: 500, priceIncludesTax: true }),
  row('oil', { name: 'Groundnut oil 1 L', barcode: '8906001200118', unit: 'PCS', sellingPricePaise: 19500, defaultGstRateBps: 500, priceIncludesTax: true }),
  row('sugar', { name: 'Sugar (loose)', barcode: '10001', unit: 'KGS', sellingPricePaise: 4400, defaultGstRateBps: 500, priceIncludesTax: true }),
  row('hid', { name: 'Hidden thing', barcode: '7777', unit: 'PCS', sellingPricePaise: 100, defaultGstRateBps: 0 }),
];
const business = { id: 'b1', registrationType: 'regular', gstin: '24AAKFG5310M1ZE', stateCode: '24' };

function sticker(itemCode: string, grams: number): string {
  const twelve = `20${itemCode}${String(grams).padStart(5, '0')}`;
  return twelve + ean13CheckDigit(twelve);
}

/** Types like a keyboard-wedge scanner: each key goes to whatever has the focus, as fast as it can. */
function wedge(text: string, enter = true): void {
  for (const ch of text) {
    const t = (document.activeElement ?? document.body) as HTMLElement;
    const passed = fireEvent.keyDown(t, { key: ch });
    if (passed && t instanceof HTMLInputElement) fireEvent.change(t, { target: { value: t.value + ch } });
  }
  if (enter) fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Enter' });
}

function setup(guard = vi.fn((_a: string, run: () => void) => run()), over: (c: CounterConfig) => CounterConfig = (c) => c) {
  const config = over(defaultCounterConfig('kirana')!);
  config.layout.hidden = ['hid'];
  render(<SaleScreen shop="b1" config={config} business={business} trade="kirana" sections={[]} go={vi.fn()} guard={guard}
    renderHeader={(s) => <header>{s}</header>} onAddCustomer={vi.fn()} />);
  return { guard };
}

const lines = () => [...document.querySelectorAll('.pos-line')].map((l) => [
  l.querySelector('.pos-name')!.textContent, (l.querySelector('input[aria-label="Quantity"]') as HTMLInputElement).value,
  l.querySelector('[data-testid="line-total"]')!.textContent,
]);

beforeEach(async () => {
  await resetLocalDbForTests();
  await putRows('products', products);
});
afterEach(() => cleanup());

describe('the sale screen', () => {
  it('a wedge scan with the focus on a tile lands in the search box whole; the same code twice is one line of 2', async () => {
    setup();
    const tile = await screen.findByRole('button', { name: /Assam tea/ });
    tile.focus();
    wedge('8901030865279');
    wedge('8901030865279');
    expect(lines()).toEqual([['Assam tea 250 g', '2', '₹280.00']]);
    expect((screen.getByLabelText('Scan a barcode or type an item name') as HTMLInputElement).value).toBe('');
    expect(isCounterBusy()).toBe(true);
  });

  it('a scale sticker adds the weight; a tapped loose item asks how much; totals are exact', async () => {
    setup();
    await screen.findByRole('button', { name: /Assam tea/ });
    document.body.focus();
    wedge(sticker('10001', 1250));
    const grid = within(document.querySelector('.pos-grid') as HTMLElement);
    fireEvent.click(grid.getByRole('button', { name: /Groundnut oil/ }));
    fireEvent.click(grid.getByRole('button', { name: /Sugar \(loose\)/ }));
    const ask = await screen.findByRole('dialog');
    const field = within(ask).getByLabelText('How much (kg)?');
    expect((within(ask).getByRole('button', { name: 'Add' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: '0.5' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    // 1.25 kg × 44 = 55.00; oil 195.00; 0.5 kg × 44 = 22.00
    expect(lines()).toEqual([['Sugar (loose)', '1.25', '₹55.00'], ['Groundnut oil 1 L', '1', '₹195.00'], ['Sugar (loose)', '0.5', '₹22.00']]);
    expect(screen.getByTestId('total').textContent).toBe('₹272.00');
    expect(screen.getByRole('button', { name: /Pay ₹272\.00/ })).toBeTruthy();
  });

  it('keys typed while the quantity field has the focus go into that field, not the search box', async () => {
    setup();
    await screen.findByRole('button', { name: /Assam tea/ });
    document.body.focus();
    wedge('8901030865279');
    const qty = screen.getByLabelText('Quantity') as HTMLInputElement;
    qty.focus();
    fireEvent.change(qty, { target: { value: '' } });
    wedge('3', false);
    expect(qty.value).toBe('3');
    expect(screen.getByTestId('total').textContent).toBe('₹420.00');
  });

  it('a hidden item and an unknown code miss with the notice', async () => {
    setup();
    await screen.findByRole('button', { name: /Assam tea/ });
    document.body.focus();
    wedge('7777');
    expect(await screen.findByText('No item with that code.')).toBeTruthy();
    expect(lines()).toEqual([]);
    expect(screen.getByText('Scan or tap an item to start a sale.')).toBeTruthy();
  });

  it('a discount within the cap applies at once; one above it goes through the guard', async () => {
    const { guard } = setup(vi.fn((_a: string, run: () => void, check?: boolean) => { if (check === false) run(); }));
    fireEvent.click(await screen.findByRole('button', { name: /Groundnut oil/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Apply discount' }));
    let field = screen.getByLabelText('Discount (%)');
    fireEvent.change(field, { target: { value: '10' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    expect(guard).toHaveBeenLastCalledWith('discountOverCap', expect.any(Function), false);
    expect(screen.getByTestId('discount').textContent).toBe('₹19.50');
    // the shop rounds the bill to the rupee
    expect(screen.getByTestId('total').textContent).toBe('₹176.00');
    fireEvent.click(screen.getByRole('button', { name: 'Discount 10%' }));
    field = screen.getByLabelText('Discount (%)');
    fireEvent.change(field, { target: { value: '12' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    expect(guard).toHaveBeenLastCalledWith('discountOverCap', expect.any(Function), true);
    expect(screen.getByTestId('total').textContent).toBe('₹176.00');
    act(() => { (guard.mock.calls.at(-1)![1] as () => void)(); });
    expect(screen.getByTestId('total').textContent).toBe('₹172.00');
    expect(screen.getByTestId('discount').textContent).toBe('₹23.40');
  });

  it('a scan while "Sale saved" shows starts the next sale with that item once; slow typing there is ignored', async () => {
    setup(undefined, (c) => ({ ...c, rules: { ...c.rules, practiceMode: true, askCustomer: 'optional' } }));
    const sell = async () => {
      fireEvent.click(await screen.findByRole('button', { name: /Assam tea/ }));
      fireEvent.click(screen.getByRole('button', { name: /^Pay ₹/ }));
      fireEvent.click(await screen.findByRole('button', { name: 'Exact' }));
      fireEvent.click(screen.getByRole('button', { name: /^Save sale/ }));
      return screen.findByRole('dialog', { name: 'Sale saved' });
    };
    const saved = await sell();
    const newSale = within(saved).getByRole('button', { name: 'New sale' });
    expect(document.activeElement).toBe(newSale);
    let pressed = 0;
    newSale.addEventListener('keydown', (e) => { if (e.key === 'Enter') pressed += 1; });
    wedge('8906001200118');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Sale saved' })).toBeNull());
    expect(pressed).toBe(0);
    expect(lines()).toEqual([['Groundnut oil 1 L', '1', '₹195.00']]);
    expect(document.activeElement).toBe(screen.getByLabelText('Scan a barcode or type an item name'));

    // Typed by hand, a key at a time: the dialog stays and nothing lands in the next sale.
    act(() => { fireEvent.click(screen.getByRole('button', { name: 'Clear' })); });
    const again = await sell();
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      for (const ch of '8906001200118') { vi.setSystemTime(Date.now() + 250); fireEvent.keyDown(document.activeElement!, { key: ch }); }
      vi.setSystemTime(Date.now() + 250);
      fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    } finally { vi.useRealTimers(); }
    expect(screen.getByRole('dialog', { name: 'Sale saved' })).toBe(again);
    expect(lines()).toEqual([]);
  }, 20_000);

  it('clearing the cart is guarded as a void and drops the busy flag', async () => {
    const guard = vi.fn((_a: string, _run: () => void) => {});
    setup(guard);
    fireEvent.click(await screen.findByRole('button', { name: /Groundnut oil/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(guard).toHaveBeenLastCalledWith('void', expect.any(Function));
    expect(lines().length).toBe(1);
    act(() => { guard.mock.calls.at(-1)![1](); });
    expect(lines().length).toBe(0);
    expect(isCounterBusy()).toBe(false);
  });
});

describe('window keys', () => {
  const t = (tag: string) => ({ tagName: tag, closest: (s: string) => (tag === 'BUTTON' && s.includes('button') ? {} : null) }) as unknown as EventTarget;
  it.each([
    [{ key: '8', target: t('BODY') }, { kind: 'char', char: '8' }],
    [{ key: '8', target: t('BUTTON') }, { kind: 'char', char: '8' }],
    [{ key: ' ', target: t('BUTTON') }, null],
    [{ key: '8', target: t('INPUT') }, null],
    [{ key: 'a', target: t('TEXTAREA'), }, null],
    [{ key: 'F3', target: t('INPUT') }, { kind: 'f3' }],
    [{ key: 'h', altKey: true, target: t('BODY') }, { kind: 'hold' }],
    [{ key: 'Enter', ctrlKey: true, target: t('INPUT') }, { kind: 'pay' }],
    [{ key: 'c', ctrlKey: true, target: t('BODY') }, null],
    [{ key: 'Shift', target: t('BODY') }, null],
  ])('%o → %o', (e, want) => {
    expect(counterKey({ ctrlKey: false, altKey: false, metaKey: false, ...e } as never)).toEqual(want);
  });
});
