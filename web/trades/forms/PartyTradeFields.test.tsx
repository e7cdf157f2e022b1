import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const net = vi.hoisted(() => ({
  online: true,
  levels: vi.fn(async (): Promise<unknown> => ({ items: [{ id: 'pl-w', name: 'Wholesale' }] })),
}));
vi.mock('../../shell/state/hooks', () => ({ useOnline: () => net.online }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ documentCalls: { listActivePriceLists: net.levels } }));

import { setTradePrefsCloud } from '../tradeCloud';
import { setTrade, setTradeSections } from '../tradeStore';
import type { PartySide } from '../fieldLevels';
import { PartyTradeFields, partyTradeForm, type PartyTradeForm } from './PartyTradeFields';

function shop(trade: string, sections: string[]) {
  setTrade(trade as never);
  setTradeSections(sections);
}

function Harness({ type = 'CUSTOMER', party, tags: start = '' }: { type?: PartySide; party?: Record<string, unknown>; tags?: string }) {
  const [form, setForm] = useState<PartyTradeForm>(partyTradeForm(party));
  const [tags, setTags] = useState(start);
  return (
    <>
      <PartyTradeFields type={type} form={form} onChange={setForm} tags={tags} onTagsChange={setTags} />
      <output data-testid="form">{JSON.stringify(form)}</output>
      <output data-testid="tags">{tags}</output>
    </>
  );
}
const formNow = () => JSON.parse(screen.getByTestId('form').textContent ?? 'null') as PartyTradeForm;

beforeEach(() => {
  net.online = true;
  net.levels.mockClear();
  setTradePrefsCloud({ getBusinessPreferences: async () => ({ tradePrefs: {} }), updateTradePrefs: async () => ({}) });
});
afterEach(() => { cleanup(); setTradePrefsCloud(null); });

describe('partyTradeForm', () => {
  it('takes the party\'s values and price level, none and "" when missing', () => {
    expect(partyTradeForm({ tradeFields: { vehicleNos: 'GJ01' }, priceListId: 'pl-w' })).toEqual({ tradeFields: { vehicleNos: 'GJ01' }, priceListId: 'pl-w' });
    expect(partyTradeForm({ tradeFields: {}, priceListId: null })).toEqual({ tradeFields: null, priceListId: '' });
    expect(partyTradeForm(null)).toEqual({ tradeFields: null, priceListId: '' });
  });
});

describe('price level', () => {
  it('offers normal prices and the shop\'s levels, and changes the form', async () => {
    shop('automobile', ['parts']);
    render(<Harness />);
    const select = await screen.findByLabelText('Price level') as HTMLSelectElement;
    await waitFor(() => expect([...select.options].map((o) => o.text)).toEqual(['Normal prices', 'Wholesale']));
    fireEvent.change(select, { target: { value: 'pl-w' } });
    expect(formNow().priceListId).toBe('pl-w');
  });

  it('a party with a price level that no longer exists shows Price level set as the selected entry', async () => {
    shop('automobile', ['parts']);
    render(<Harness party={{ priceListId: 'pl-gone' }} />);
    const select = await screen.findByLabelText('Price level') as HTMLSelectElement;
    await waitFor(() => expect(select.options).toHaveLength(3));
    expect(select.selectedOptions[0].text).toBe('Price level set');
    expect(select.value).toBe('pl-gone');
  });

  it('offline: asks to go online, or says a level is set; nothing is read', async () => {
    net.online = false;
    shop('automobile', ['parts']);
    render(<Harness />);
    expect(await screen.findByText('Price levels load when you are online.')).toBeTruthy();
    cleanup();
    render(<Harness party={{ priceListId: 'pl-w' }} />);
    expect(await screen.findByText('Price level set')).toBeTruthy();
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(net.levels).not.toHaveBeenCalled();
  });
});

describe('mechanic and mason ticks', () => {
  it.each([
    ['Wholesale, Mechanic', true, 'Wholesale'],
    ['', false, 'mechanic'],
    [' vip ,, MECHANIC, mechanic', true, 'vip'],
  ])('tags %j, ticked %s: a click gives %j', async (tags, ticked, after) => {
    shop('automobile', ['parts']);
    render(<Harness tags={tags} />);
    const box = await screen.findByLabelText('This customer is a mechanic') as HTMLInputElement;
    expect(box.checked).toBe(ticked);
    fireEvent.click(box);
    expect(screen.getByTestId('tags').textContent).toBe(after);
  });

  it('ticking again puts the word back after the other tags', async () => {
    shop('retail', ['building']);
    render(<Harness tags="Contractor, Mason" />);
    const box = await screen.findByLabelText('This customer is a mason or contractor') as HTMLInputElement;
    fireEvent.click(box);
    fireEvent.click(box);
    expect(screen.getByTestId('tags').textContent).toBe('Contractor, mason');
  });

  it('are not offered for a supplier, and a supplier with nothing to show gets nothing', async () => {
    shop('automobile', ['parts']);
    const { container } = render(<Harness type="VENDOR" />);
    await waitFor(() => expect(container.querySelector('[aria-busy]')).toBeNull());
    expect(container.querySelector('.tf-party')).toBeNull();
  });
});

describe('fields, history and the problem', () => {
  it('lists earlier prescriptions by date, replaced day or Earlier, with each eye that has one', async () => {
    shop('retail', ['optical']);
    const rxHistory = JSON.stringify([
      { rxRightSph: '-1.00', rxLeftSph: '-1.25', rxLeftAxis: 90, rxDate: '2025-02-01', replacedOn: '2026-01-05' },
      { rxLeftSph: '-0.50', replacedOn: '2024-06-01' },
      { rxRightSph: '+0.25' },
    ]);
    render(<Harness party={{ tradeFields: { rxRightSph: '-1.50', rxHistory } }} />);
    expect(await screen.findByText('Earlier prescriptions')).toBeTruthy();
    expect([...document.querySelectorAll('.tf-rx-history li')].map((li) => li.textContent)).toEqual([
      '2025-02-01 · Right eye -1.00 / - x - · Left eye -1.25 / - x 90',
      'Until 2024-06-01 · Left eye -0.50 / - x -',
      'Earlier · Right eye +0.25 / - x -',
    ]);
  });

  it('edits the plan\'s fields and shows the first problem of what would be saved', async () => {
    shop('retail', ['optical']);
    render(<Harness />);
    const axis = await screen.findByLabelText('Right eye AXIS');
    fireEvent.change(axis, { target: { value: '200' } });
    expect(formNow().tradeFields).toEqual({ rxRightAxis: 200 });
    expect(screen.getByRole('alert').textContent).toBe('Right eye AXIS: must be at most 180');
    fireEvent.change(axis, { target: { value: '90' } });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
