// The spare-part block of the item form, as a clerk uses it: a make, model and from-year added as
// one fitment, the selectors waiting for their choice before, the switch for every vehicle, and
// the newer part picked from the items on this computer by its cloud id.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applyServerRows, normalise, resetLocalDbForTests } from '../../cloud/localdb';
import { EMPTY_LAYOUT, type ItemFormLayout } from './formPlan';
import { TradeItemFields, type TradeItemValue } from './TradeItemFields';

const PLAN: ItemFormLayout = { ...EMPTY_LAYOUT, autoPart: true, anything: true };
const START: TradeItemValue = { saltComposition: '', drugSchedule: '', articleNo: '', brand: '', season: '', gender: '', autoPart: {}, tradeFields: null };

function Card({ seen, selfIds = [] }: { seen: (v: TradeItemValue) => void; selfIds?: string[] }) {
  const [value, setValue] = useState(START);
  return <TradeItemFields trade="automobile" profile={{ item: ['autoPart.*'] }} plan={PLAN} value={value} selfIds={selfIds}
    onChange={(v) => { seen(v); setValue(v); }} />;
}

describe('the spare-part block', () => {
  beforeEach(async () => {
    await resetLocalDbForTests();
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
  });
  afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); });

  it('adds a make and model from a year as one fitment, once, and clears the selectors', async () => {
    const seen = vi.fn();
    render(<Card seen={seen} />);
    await screen.findByRole('region', { name: 'Part details' });
    const add = screen.getByRole('button', { name: 'Add' });
    expect(add).toHaveProperty('disabled', true);
    expect(screen.getByLabelText('Model')).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Make'), { target: { value: 'maruti' } });
    expect(screen.getByLabelText('From year')).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText('Model'), { target: { value: 'swift' } });
    fireEvent.change(screen.getByLabelText('From year'), { target: { value: '2018' } });
    fireEvent.click(add);
    expect(seen.mock.lastCall![0].autoPart.fits).toEqual(['maruti/swift@2018-']);
    expect(screen.getByTestId('fitment-chip').textContent).toContain('Maruti Suzuki Swift (2018-)');
    expect((screen.getByLabelText('Make') as HTMLSelectElement).value).toBe('');
    // The same choice again is not a second fitment.
    fireEvent.change(screen.getByLabelText('Make'), { target: { value: 'maruti' } });
    fireEvent.change(screen.getByLabelText('Model'), { target: { value: 'swift' } });
    fireEvent.change(screen.getByLabelText('From year'), { target: { value: '2018' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(seen.mock.lastCall![0].autoPart.fits).toEqual(['maruti/swift@2018-']);
    fireEvent.click(screen.getByRole('switch', { name: 'Fits all vehicles' }));
    expect(seen.mock.lastCall![0].autoPart.fits).toEqual(['*', 'maruti/swift@2018-']);
    fireEvent.click(screen.getByRole('button', { name: 'Remove Maruti Suzuki Swift (2018-)' }));
    expect(seen.mock.lastCall![0].autoPart.fits).toEqual(['*']);
  });

  it('keeps the other numbers as typed, and picks the newer part by its cloud id, never itself', async () => {
    await applyServerRows('products', [
      normalise({ id: 'pr_old', name: 'Brake pad BP-1', autoPart: { partNo: 'BP-1' } }),
      normalise({ id: 'pr_new', name: 'Brake pad BP-2', autoPart: { partNo: 'BP-2' } }),
    ]);
    const seen = vi.fn();
    render(<Card seen={seen} selfIds={['pr_old']} />);
    fireEvent.change(await screen.findByLabelText('Other numbers'), { target: { value: 'A1, a1 ,' } });
    expect((screen.getByLabelText('Other numbers') as HTMLInputElement).value).toBe('A1, a1 ,');
    fireEvent.change(screen.getByLabelText('Search the newer part'), { target: { value: 'brake pad' } });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Brake pad BP-2' })).toBeTruthy());
    expect(screen.queryByRole('button', { name: 'Brake pad BP-1' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Brake pad BP-2' }));
    expect(seen.mock.lastCall![0].autoPart).toMatchObject({ otherNos: 'A1, a1 ,', replacedById: 'pr_new' });
    expect(screen.getByTestId('replaced-by').textContent).toBe('Brake pad BP-2');
  });
});
