import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const calls: { method: string; path: string; body?: unknown }[] = [];
let failNext: Error | null = null;
const answer = (method: string) => async (path: string, body?: unknown) => {
  calls.push({ method, path, body });
  if (failNext) { const e = failNext; failNext = null; throw e; }
  return {};
};
vi.mock('../../cloud/endpoints/request', async (orig) => ({
  ...(await orig<typeof import('../../cloud/endpoints/request')>()),
  getJson: vi.fn(async () => ({ items: [{ id: 'k1', name: 'Class 5 - CBSE', classLabel: '5', kitPricePaise: 50000, lines: [{ productId: 'p1', name: 'Maths 5', quantity: '1' }] }] })),
  postJson: answer('POST'), putJson: answer('PUT'), del: answer('DELETE'),
}));
// The item search reads the local store; here it offers one book.
vi.mock('../../billing/editor/pickers', () => ({
  ItemPicker: ({ onPick }: { onPick: (p: { id: string; name: string }) => void }) => (
    <button type="button" onClick={() => onPick({ id: 'p2', name: 'English 5' })}>pick English 5</button>),
}));
vi.mock('../../cloud/session', () => ({ currentBusinessId: () => 'shop-1' }));

const { SchoolKitPicker } = await import('./SchoolKitPicker');

afterEach(() => { cleanup(); calls.length = 0; localStorage.clear(); });

describe('school kits: making and changing them', () => {
  it('makes a new kit from a name and a searched book, then lists the kits again', async () => {
    render(<SchoolKitPicker shop="shop-1" online add={() => undefined} close={() => undefined} />);
    await screen.findByText('Class 5 - CBSE');
    fireEvent.click(screen.getByRole('button', { name: '+ New school kit' }));
    const save = screen.getByRole('button', { name: 'Save kit' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Kit name'), { target: { value: 'Class 6' } });
    fireEvent.click(screen.getByRole('button', { name: 'pick English 5' }));
    fireEvent.change(screen.getByLabelText('Quantity English 5'), { target: { value: '0' } });
    expect(screen.getByText('Each item needs a quantity above zero.')).toBeTruthy();
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Quantity English 5'), { target: { value: '2' } });
    fireEvent.change(screen.getByLabelText('Kit price (₹, GST included)'), { target: { value: '640.50' } });
    fireEvent.click(save);
    await screen.findByRole('button', { name: '+ New school kit' });
    expect(calls).toEqual([{ method: 'POST', path: '/stationery/kits', body: { name: 'Class 6', kitPricePaise: 64050, lines: [{ productId: 'p2', quantity: '2' }] } }]);
  }, 20_000);

  it('a failed change keeps the form and shows why; removing a kit deletes that kit', async () => {
    render(<SchoolKitPicker shop="shop-1" online add={() => undefined} close={() => undefined} />);
    await screen.findByText('Class 5 - CBSE');
    fireEvent.click(screen.getByRole('button', { name: 'Change' }));
    fireEvent.change(screen.getByLabelText('Class'), { target: { value: '5A' } });
    failNext = new Error('');
    fireEvent.click(screen.getByRole('button', { name: 'Save kit' }));
    await screen.findByText('Could not save the kit.');
    expect((screen.getByLabelText('Class') as HTMLInputElement).value).toBe('5A');
    fireEvent.click(screen.getByRole('button', { name: 'Remove kit' }));
    await screen.findByRole('button', { name: '+ New school kit' });
    expect(calls.map((c) => `${c.method} ${c.path}`)).toEqual(['PUT /stationery/kits/k1', 'DELETE /stationery/kits/k1']);
  }, 20_000);

  it('offline, the kept kits can be added but not changed or made', () => {
    localStorage.setItem('vq.kits.shop-1', JSON.stringify([{ id: 'k1', name: 'Class 5 - CBSE', lines: [{ productId: 'p1', quantity: '1' }] }]));
    const add = vi.fn();
    render(<SchoolKitPicker shop="shop-1" online={false} add={add} close={() => undefined} />);
    expect((screen.getByRole('button', { name: 'Change' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: '+ New school kit' }) as HTMLButtonElement).title).toBe('Needs the internet');
    fireEvent.click(screen.getByRole('button', { name: 'Add to bill' }));
    expect(add).toHaveBeenCalledTimes(1);
    return waitFor(() => expect(calls).toEqual([]));
  });
});
