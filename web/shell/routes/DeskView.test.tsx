import { cleanup, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deskCodeWait, DeskView, type DeskSources } from './DeskView';

afterEach(() => cleanup());

const ctx = { go: () => {}, onSignedOut: () => {}, business: null };

describe('DeskView', () => {
  it('loads a module the first time one of its screens is shown, and only once', async () => {
    const load = vi.fn(async () => ({
      Challans: () => <p>challan list</p>,
    }));
    const sources = { main: {}, modules: { Challans: load } };
    const { unmount } = render(<DeskView route={{ name: 'challans' }} ctx={ctx} role="owner" sources={sources} />);
    expect(screen.getAllByRole('status', { name: 'Loading' }).length).toBeGreaterThan(0);
    expect(await screen.findByText('challan list')).toBeTruthy();
    unmount();
    render(<DeskView route={{ name: 'challans' }} ctx={ctx} role="owner" sources={sources} />);
    expect(screen.getByText('challan list')).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('a desk whose code was loaded before it is shown draws at once, without a loading state', async () => {
    const load = vi.fn(async () => ({ Challans: () => <p>challan list</p> }));
    const sources = { main: {}, modules: { Challans: load } };
    const wait = deskCodeWait({ name: 'challans' }, sources);
    expect(wait).not.toBeNull();
    await wait;
    expect(deskCodeWait({ name: 'challans' }, sources)).toBeNull();
    render(<DeskView route={{ name: 'challans' }} ctx={ctx} role="owner" sources={sources} />);
    expect(screen.getByText('challan list')).toBeTruthy();
    expect(screen.queryByRole('status')).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a screen handed over as a component', { name: 'invoices' }, { main: { InvoiceList: () => null }, modules: {} }],
    ['a route the table does not know', { name: 'noSuchDesk' }, { main: {}, modules: {} }],
    ['a desk whose module is not registered', { name: 'challans' }, { main: {}, modules: {} }],
  ])('nothing to wait for: %s', (_n, route, sources) => {
    expect(deskCodeWait(route, sources)).toBeNull();
  });

  it('a screen first drawn while its code loaded is not mounted again once the code is in', async () => {
    let mounts = 0;
    const Challans = () => { const [n] = useState(() => ++mounts); return <p>challan list {n}</p>; };
    const sources = { main: {}, modules: { Challans: async () => ({ Challans }) } };
    const { rerender } = render(<DeskView route={{ name: 'challans' }} ctx={ctx} role="owner" sources={sources} />);
    expect(await screen.findByText('challan list 1')).toBeTruthy();
    expect(deskCodeWait({ name: 'challans' }, sources)).toBeNull();
    rerender(<DeskView route={{ name: 'challans' }} ctx={{ ...ctx }} role="owner" sources={sources} />);
    expect(screen.getByText('challan list 1')).toBeTruthy();
    expect(mounts).toBe(1);
  });

  it('hands each screen its own properties', () => {
    const seen: unknown[] = [];
    const Editor = (p: unknown) => { seen.push(p); return <p>editor</p>; };
    render(<DeskView route={{ name: 'newInvoice', prefill: { party: 'P' } }} ctx={ctx} role="owner" sources={{ main: { InvoiceEditor: Editor }, modules: {} }} />);
    expect(seen[0]).toMatchObject({ prefill: { party: 'P' }, go: ctx.go, onSignedOut: ctx.onSignedOut });
  });

  it('a desk of the table whose screen is not registered is a fault, not an empty desk', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const cases: Array<{ name: string; sources: DeskSources }> = [
      { name: 'garage', sources: { main: {}, modules: {} } },
      { name: 'invoices', sources: { main: {}, modules: {} } },
      { name: 'garage', sources: { main: {}, modules: { Garage: async () => ({ NotGarage: () => <p>other</p> }) } } },
    ];
    for (const c of cases) {
      render(<DeskView route={{ name: c.name }} ctx={ctx} role="owner" sources={c.sources} />);
      expect((await screen.findByRole('alert')).textContent).toMatch(/^This screen (is not in this build yet|could not be opened)/);
      expect(screen.queryByRole('status')).toBeNull();
      cleanup();
    }
  });

  it('a route name the table does not know shows an empty desk', () => {
    render(<DeskView route={{ name: 'noSuchDesk' }} ctx={ctx} role="owner" sources={{ main: {}, modules: {} }} />);
    expect(screen.getByRole('status').textContent).toBe('This screen is not in this build yet.');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a captain sees the tables before any other desk, but not twice on the tables desk', async () => {
    const sources = {
      main: { InvoiceList: () => <p>bills</p> },
      modules: { Restaurant: async () => ({ Tables: () => <p>floor plan</p> }) },
    };
    render(<DeskView route={{ name: 'invoices' }} ctx={ctx} role="captain" sources={sources} />);
    expect(await screen.findByText('floor plan')).toBeTruthy();
    expect(screen.getByText('bills')).toBeTruthy();
    cleanup();
    render(<DeskView route={{ name: 'tables' }} ctx={ctx} role="captain" sources={sources} />);
    expect(await screen.findAllByText('floor plan')).toHaveLength(1);
  });

  it('a captain asking for the restaurant reports gets the tables only, and their code never loads', async () => {
    const reports = vi.fn(async () => ({ RestaurantReports: () => <p>best sellers</p> }));
    const sources = { main: {}, modules: { Restaurant: async () => ({ Tables: () => <p>floor plan</p> }), RestaurantReports: reports } };
    render(<DeskView route={{ name: 'restaurantReports' }} ctx={ctx} role="captain" sources={sources} />);
    expect(await screen.findByText('floor plan')).toBeTruthy();
    expect(screen.queryByText('best sellers')).toBeNull();
    expect(reports).not.toHaveBeenCalled();
    cleanup();
    render(<DeskView route={{ name: 'restaurantReports' }} ctx={ctx} role="owner" sources={sources} />);
    expect(await screen.findByText('best sellers')).toBeTruthy();
  });

  it('a screen that fails says so instead of breaking the counter', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const Broken = () => { throw new Error('boom'); };
    render(<DeskView route={{ name: 'reminders' }} ctx={ctx} role="owner" sources={{ main: { Reminders: Broken }, modules: {} }} />);
    expect(screen.getByRole('alert').textContent).toBe('This screen could not be opened. Go back to the counter and try again.');
  });
});
