import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

vi.mock('../../cloud/session', () => ({ currentBusinessId: () => 'shop-1', onSessionChange: () => () => undefined }));

import { setTradePrefsCloud } from '../tradeCloud';
import { setTrade, setTradeSections } from '../tradeStore';
import { writeTradePrefs } from '../tradePrefs';
import { TradeFieldsForm } from './TradeFieldsForm';

let cloudPrefs: Record<string, boolean> = {};
beforeEach(() => {
  cloudPrefs = {};
  setTradePrefsCloud({ getBusinessPreferences: async () => ({ tradePrefs: cloudPrefs }), updateTradePrefs: async () => ({}) });
});
afterEach(() => { cleanup(); setTradePrefsCloud(null); writeTradePrefs({}); });

describe('the form slot', () => {
  it('a garage invoice header: its groups as chips; a challan leaves out what is not for it; a refused key is marked', async () => {
    setTrade('automobile'); setTradeSections(['parts', 'workshop']);
    const onChange = vi.fn();
    const { rerender } = render(<TradeFieldsForm level="header" docKind="invoice" value={{ kmReading: -1 }} onChange={onChange} errors={['kmReading']} />);
    const vehicle = await screen.findByRole('button', { name: /^Vehicle · 1/ });
    expect(vehicle.classList.contains('tf-bad')).toBe(true);
    expect(screen.getByRole('button', { name: /^Mechanic/ })).toBeTruthy();
    await userEvent.click(vehicle);
    await userEvent.type(screen.getByLabelText('Vehicle no.'), 'G');
    expect(onChange).toHaveBeenLastCalledWith({ kmReading: -1, vehicleRegNo: 'G' });
    rerender(<TradeFieldsForm level="header" docKind="challan" value={null} onChange={onChange} />);
    expect(screen.queryByRole('button', { name: /^Mechanic/ })).toBeNull();
    expect(screen.getByRole('button', { name: /^Vehicle/ })).toBeTruthy();
  });

  it('a toggle switched off takes its fields away; an item form lays its fields out as a grid', async () => {
    setTrade('retail'); setTradeSections(['building']);
    cloudPrefs = { 'line.area': false };
    writeTradePrefs(cloudPrefs);
    render(<>
      <TradeFieldsForm level="line" docKind="invoice" value={null} onChange={() => undefined} />
      <TradeFieldsForm level="item" value={{ coverSqft: '15.5' }} onChange={() => undefined} />
    </>);
    expect(await screen.findByLabelText('Sq ft in one box')).toBeTruthy();
    expect(screen.getByLabelText('Shade / colour code')).toBeTruthy();
    expect(screen.queryByLabelText('Area (sq ft)')).toBeNull();
    expect(document.querySelector('.tf-grid')).not.toBeNull();
  });
});
