import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetLocalDbForTests } from '../../cloud/localdb';
import { PriceLists } from './PriceLists';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const SLOW = 20_000;
const list = (over: Record<string, unknown> = {}) => ({
  id: 'pl_1', name: 'Wholesale', description: null, isActive: true, itemCount: 1, festival: false, validFrom: null, validTo: null,
  defaultOffBps: 1250, brandOffs: [{ brand: 'Amul', offBps: 500 }], ...over,
});
const items = [{ id: 'pli_1', productId: 'pr_tea', product: { name: 'Assam tea' }, pricePaise: 13000, minQuantity: 1 }];

function cloud(rows: () => unknown[], writes: SeenRequest[] = []) {
  return fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/price-lists?')) return envelope({ items: rows() });
    if (req.method === 'GET' && req.path.startsWith('/price-lists/pl_1/items')) return envelope({ items });
    if (req.method !== 'GET') { writes.push(req); return req.path === '/price-lists' ? envelope(list({ id: 'pl_new' }), 201) : envelope(list()); }
    return failure(404, 'No such endpoint');
  });
}

describe('the price-list desk', () => {
  it('makes a list from the trimmed name, leaving out a blank description, and opens it', async () => {
    const writes: SeenRequest[] = [];
    cloud(() => [], writes);
    const go = vi.fn();
    render(<PriceLists route={{ name: 'priceLists' }} go={go} />);
    await screen.findByText('No price lists yet', undefined, { timeout: 10_000 });
    const create = screen.getByRole('button', { name: '+ Create price list' }) as HTMLButtonElement;
    fireEvent.change(screen.getByPlaceholderText('Wholesale'), { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Wholesale'), { target: { value: '  Regulars ' } });
    fireEvent.change(screen.getByPlaceholderText('For shops buying by the carton'), { target: { value: '  ' } });
    fireEvent.click(create);
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'priceLists', id: 'pl_new' }), { timeout: 10_000 });
    expect(writes[0].body).toEqual({ name: 'Regulars' });
  }, SLOW);

  it('shows the rate card as typed percents, checks the festival days and sends them as India day bounds', async () => {
    const writes: SeenRequest[] = [];
    const { seen } = cloud(() => [list()], writes);
    render(<PriceLists route={{ name: 'priceLists', id: 'pl_1' }} go={() => undefined} />);
    await screen.findByText('Assam tea', undefined, { timeout: 10_000 });
    expect((screen.getByPlaceholderText('0') as HTMLInputElement).value).toBe('12.5');
    expect((screen.getByLabelText('Percent off') as HTMLInputElement).value).toBe('5');
    const saveDays = screen.getByRole('button', { name: 'Save days' }) as HTMLButtonElement;
    fireEvent.click(screen.getByRole('checkbox', { name: 'Switch on between these days' }));
    expect(screen.getByText('Type the first day like 2026-11-01')).toBeTruthy();
    expect(saveDays.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('From (YYYY-MM-DD)'), { target: { value: '2026-02-30' } });
    expect(screen.getByText('Type the first day like 2026-11-01')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('From (YYYY-MM-DD)'), { target: { value: '2026-11-01' } });
    fireEvent.change(screen.getByLabelText('Last day (YYYY-MM-DD)'), { target: { value: '2026-11-05' } });
    const reads = seen.filter((r) => r.method === 'GET').length;
    fireEvent.click(saveDays);
    await screen.findByText('Saved.', undefined, { timeout: 10_000 });
    expect(writes[0]).toMatchObject({ method: 'PATCH', path: '/price-lists/pl_1',
      body: { festival: true, validFrom: '2026-11-01T00:00:00+05:30', validTo: '2026-11-05T23:59:59.999+05:30' } });
    // The runner reads the list and its items again after the save.
    await waitFor(() => expect(seen.filter((r) => r.method === 'GET').length).toBeGreaterThanOrEqual(reads + 2), { timeout: 10_000 });
  }, SLOW);

  it('an archived list shows its prices, but every save, add and switch is disabled and Restore is offered', async () => {
    cloud(() => [list({ isActive: false })]);
    render(<PriceLists route={{ name: 'priceLists', id: 'pl_1' }} go={() => undefined} />);
    await screen.findByText('Assam tea', undefined, { timeout: 10_000 });
    expect(screen.getByText('ARCHIVED')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Restore' })).toBeTruthy();
    const table = screen.getByRole('table');
    const buttons = [...['Save days', 'Save rate card', 'Add'].map((name) => screen.getByRole('button', { name })),
      ...within(table).getAllByRole('button')];
    expect(buttons.map((b) => [b.textContent, (b as HTMLButtonElement).disabled])).toEqual(
      [['Save days', true], ['Save rate card', true], ['Add', true], ['Save', true], ['Remove', true]]);
    expect((screen.getByRole('checkbox', { name: 'Switch on between these days' }) as HTMLInputElement).disabled).toBe(true);
  }, SLOW);

  it('a list that is not among the shop\'s lists says so', async () => {
    cloud(() => [list()]);
    render(<PriceLists route={{ name: 'priceLists', id: 'pl_gone' }} go={() => undefined} />);
    await screen.findByText('This price list was not found.', undefined, { timeout: 10_000 });
  }, SLOW);
});
