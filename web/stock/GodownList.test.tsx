// The godowns screen against a small cloud that keeps its godowns: adding, renaming and the
// default godown reach the cloud and the list the stock screens pick from; a refusal shows its
// reason and changes nothing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { setReachable } from '../cloud/transport';
import { envelope, failure, fakeFetch } from '../cloud/fakeCloud.testkit';
import { freshShop } from '../cloud/sync/sync.testkit';
import { Godowns } from './GodownList';
import { godownKey } from './godowns';

type G = { id: string; name: string; isDefault: boolean; isActive: boolean };
let godowns: G[];
const holding = new Set(['gd_back']);

function cloud() {
  return fakeFetch((r) => {
    const id = r.path.split('/')[2]?.split('?')[0];
    const body = (r.body ?? {}) as { name?: string; isDefault?: boolean };
    if (r.method === 'GET') return envelope({ items: godowns });
    if (r.method === 'POST') {
      const g = { id: `gd_${godowns.length}`, name: body.name!, isDefault: godowns.length === 0, isActive: true };
      godowns.push(g);
      return envelope(g, 201);
    }
    const g = godowns.find((x) => x.id === id)!;
    if (r.method === 'PATCH') {
      if (body.name) g.name = body.name;
      if (body.isDefault) for (const x of godowns) x.isDefault = x === g;
      return envelope(g);
    }
    if (holding.has(g.id)) return failure(409, 'This godown still holds stock of 2 items. Move it to another godown first.', { code: 'GODOWN_HOLDS_STOCK' });
    g.isActive = false;
    return envelope({ id: g.id, deleted: true });
  });
}

const kept = () => JSON.parse(localStorage.getItem(godownKey('list')) ?? '[]');
const rows = () => within(screen.getByTestId('godown-list')).getAllByRole('button', { name: /^Rename / }).map((b) => b.getAttribute('aria-label'));

beforeEach(async () => {
  await freshShop('b1');
  localStorage.clear();
  godowns = [
    { id: 'gd_floor', name: 'Shop floor', isDefault: true, isActive: true },
    { id: 'gd_back', name: 'Back room', isDefault: false, isActive: true },
    { id: 'gd_old', name: 'Old shed', isDefault: false, isActive: false },
  ];
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

describe('the godowns screen', () => {
  it('lists the active godowns, adds one with a trimmed name, and keeps the list for the stock screens', async () => {
    const { seen } = cloud();
    render(<Godowns go={() => {}} />);
    await waitFor(() => expect(rows()).toEqual(['Rename Shop floor', 'Rename Back room']), { timeout: 5000 });
    expect(screen.queryByRole('button', { name: 'Remove Shop floor' })).toBeNull();
    fireEvent.change(screen.getByLabelText('New godown name'), { target: { value: '  Cold store ' } });
    fireEvent.click(screen.getByRole('button', { name: '+ Add godown' }));
    await waitFor(() => expect(rows()).toEqual(['Rename Shop floor', 'Rename Back room', 'Rename Cold store']), { timeout: 5000 });
    expect(seen.filter((r) => r.method === 'POST').map((r) => [r.path, r.body])).toEqual([['/godowns', { name: 'Cold store' }]]);
    expect(kept().map((g: G) => g.name)).toEqual(['Shop floor', 'Back room', 'Cold store']);
    expect((screen.getByLabelText('New godown name') as HTMLInputElement).value).toBe('');
  }, 20_000);

  it('renames a godown and moves the default mark to another', async () => {
    const { seen } = cloud();
    render(<Godowns go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Rename Back room' }, { timeout: 5000 }));
    fireEvent.change(screen.getByLabelText('New name for Back room'), { target: { value: 'Back store' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Make Back store the default godown' }, { timeout: 5000 }));
    await screen.findByRole('button', { name: 'Make Shop floor the default godown' }, { timeout: 5000 });
    expect(seen.filter((r) => r.method === 'PATCH').map((r) => [r.path, r.body]))
      .toEqual([['/godowns/gd_back', { name: 'Back store' }], ['/godowns/gd_back', { isDefault: true }]]);
    expect(kept().filter((g: G) => g.isDefault).map((g: G) => g.name)).toEqual(['Back store']);
  }, 20_000);

  it('removing asks first; a godown holding stock stays with the reason shown, an empty one goes', async () => {
    const { seen } = cloud();
    godowns.push({ id: 'gd_empty', name: 'Empty shed', isDefault: false, isActive: true });
    render(<Godowns go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Remove Back room' }, { timeout: 5000 }));
    fireEvent.click(await screen.findByRole('button', { name: 'No' }));
    expect(seen.filter((r) => r.method === 'DELETE')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Remove Back room' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Yes' }));
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent)
      .toBe('This godown still holds stock of 2 items. Move it to another godown first.');
    expect(rows()).toContain('Rename Back room');
    fireEvent.click(screen.getByRole('button', { name: 'Remove Empty shed' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Yes' }));
    await waitFor(() => expect(rows()).toEqual(['Rename Shop floor', 'Rename Back room']), { timeout: 5000 });
    expect(screen.queryByRole('alert')).toBeNull();
  }, 20_000);

  it('offline, the kept list shows and nothing can be changed', async () => {
    localStorage.setItem(godownKey('list'), JSON.stringify([{ id: 'gd_floor', name: 'Shop floor', isDefault: true }, { id: 'gd_back', name: 'Back room' }]));
    const { seen } = fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<Godowns go={() => {}} />);
    expect(rows()).toEqual(['Rename Shop floor', 'Rename Back room']);
    for (const name of ['Rename Shop floor', 'Remove Back room', 'Make Back room the default godown', '+ Add godown'])
      expect([name, (screen.getByRole('button', { name }) as HTMLButtonElement).disabled]).toEqual([name, true]);
    expect(seen).toHaveLength(0);
  }, 20_000);
});
