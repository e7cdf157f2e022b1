// Every desk screen registered in screenSources opens from its route: the table below is read from
// the registrations, so a screen added there is covered here without another test being written.
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DESK_TABLE, type DeskRow } from './deskTable';
import { DeskView, LIVE_SOURCES, ScreenLoading, type DeskSources } from './DeskView';
import type { Route } from '../frame/route';

const ctx = { go: () => {}, onSignedOut: () => {}, business: { id: 'shop-1', tradeName: 'Asha Stores', industryType: 'kirana', role: 'owner' } };

// Routes that open a record need one named; the others open bare.
const SAMPLE_ROUTE: Readonly<Record<string, Partial<Route>>> = {
  invoice: { id: 'inv-1' }, editItem: { id: 'item-1' }, runningOrder: { id: 'order-1' }, purchaseBill: { id: 'bill-1' },
};

const registered = (row: DeskRow, sources: DeskSources) => (row.module ? row.module in sources.modules : row.screen in sources.main);

// The desk's own loading placeholder as the page holds it.
function loadingMarkup(): string {
  const { container, unmount } = render(<ScreenLoading />);
  const html = container.innerHTML;
  unmount();
  return html;
}

type Outcome = 'screen' | 'fault' | 'empty' | 'loading';  // loading: still nothing but the placeholder (or nothing at all)

/** What a desk shows once its code has loaded: its screen, a fault, the empty desk, or still loading. */
async function openDesk(route: Route, sources: DeskSources): Promise<{ outcome: Outcome; text: string }> {
  const row = DESK_TABLE[route.name];
  if (row?.module && sources.modules[row.module]) await act(async () => { await sources.modules[row.module!]().catch(() => {}); });
  const LOADING = loadingMarkup();
  const { container } = render(<DeskView route={route} ctx={ctx} role="owner" sources={sources} />);
  const pending = () => container.innerHTML === LOADING || container.innerHTML === '';
  for (let i = 0; i < 50 && pending(); i++) await act(async () => { await new Promise((r) => setTimeout(r, 20)); });
  const text = container.textContent ?? '';
  const outcome: Outcome = pending() ? 'loading'
    : container.querySelector(':scope > [role="alert"]') ? 'fault'
    : container.querySelector(':scope > .empty[role="status"]') && text === 'This screen is not in this build yet.' ? 'empty'
    : 'screen';
  return { outcome, text };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  // A screen that calls the cloud finds it unreachable: these tests never leave the process.
  vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

describe('the registered desk screens', () => {
  it('each registration names a screen or module of the desk table', () => {
    const rows = Object.values(DESK_TABLE);
    const unknownMain = Object.keys(LIVE_SOURCES.main).filter((s) => !rows.some((r) => !r.module && r.screen === s));
    const unknownModules = Object.keys(LIVE_SOURCES.modules).filter((m) => !rows.some((r) => r.module === m));
    expect({ unknownMain, unknownModules }).toEqual({ unknownMain: [], unknownModules: [] });
  });

  // Desks of a registered module whose screens are still to be written: each says so calmly, and
  // the day its screen is exported this list must lose it.
  const NOT_YET = new Set<string>([]);
  const desks = Object.entries(DESK_TABLE).filter(([name, row]) => registered(row, LIVE_SOURCES) && !NOT_YET.has(name)).map(([name]) => [name] as const);
  it.each(desks)('%s opens its screen', async (name) => {
    const { outcome, text } = await openDesk({ ...SAMPLE_ROUTE[name], name }, LIVE_SOURCES);
    expect({ outcome, text: outcome === 'screen' ? '' : text }).toEqual({ outcome: 'screen', text: '' });
  });
  it.each([...NOT_YET])('%s, not written yet, shows the missing-screen notice', async (name) => {
    expect(await openDesk({ ...SAMPLE_ROUTE[name], name }, LIVE_SOURCES)).toEqual({ outcome: 'fault', text: 'This screen is not in this build yet.' });
  });
});

describe('what a desk shows', () => {
  const sources: DeskSources = {
    main: { InvoiceList: () => <p>bill list</p>, Reminders: () => { throw new Error('boom'); } },
    modules: { Garage: async () => ({ Garage: () => <p>job cards</p> }), Voice: async () => ({}) },
  };

  it.each([
    ['a registered main screen', 'invoices', 'screen'],
    ['a registered module screen', 'garage', 'screen'],
    ['a screen that throws', 'reminders', 'fault'],
    ['a module without the screen', 'voice', 'fault'],
    ['a desk of the table with nothing registered', 'customers', 'fault'],
    ['a name the table does not know', 'noSuchDesk', 'empty'],
  ] as const)('%s (%s): %s', async (_what, name, want) => {
    expect((await openDesk({ name }, sources)).outcome).toBe(want);
  });
});

describe('the assistant desks open their own screens', () => {
  it.each([
    ['voice', 'Voice Invoice', 'Start recording'],
    ['search', 'Search', 'Search'],
  ])('%s shows its heading and its control', async (name, heading, control) => {
    const { outcome } = await openDesk({ name }, LIVE_SOURCES);
    expect(outcome).toBe('screen');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(heading);
    expect(screen.getAllByLabelText(control).length).toBeGreaterThan(0);
  });
});
