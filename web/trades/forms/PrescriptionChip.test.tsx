import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const cloud = vi.hoisted(() => ({
  online: true,
  local: { id: 'c-local', serverId: 'c1', updatedAt: '2026-12-01T10:00:00Z' } as Record<string, unknown> | undefined,
  updateContact: vi.fn(async (..._args: unknown[]): Promise<unknown> => ({})),
  updateLocal: vi.fn(async (..._args: unknown[]): Promise<unknown> => ({})),
}));
vi.mock('../../shell/state/hooks', () => ({ useOnline: () => cloud.online }));
vi.mock('../../cloud/endpoints/contacts', () => ({ updateContact: cloud.updateContact }));
vi.mock('../../cloud/localdb', () => ({ get: async () => cloud.local, updateLocal: cloud.updateLocal }));

import { TRADE_FIELDS_VERSION_KEY } from '../../cloud/cache/shopLookups';
import { tradeField } from '../fieldSchema';
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';
import { todayLocal } from '../../shell/format';
import { PrescriptionChip, type RxCustomer } from './PrescriptionChip';

const RX_FIELDS = ['rxRightSph', 'rxRightCyl', 'rxRightAxis', 'rxRightAdd', 'rxLeftSph', 'rxLeftCyl', 'rxLeftAxis', 'rxLeftAdd', 'rxPd', 'rxBy', 'rxDate']
  .map((k) => tradeField('header', k)!) as TradeFieldDef[];

const SAVED = { rxRightSph: '-1.00', rxLeftSph: '-1.25', rxHistory: JSON.stringify([{ rxRightSph: '-0.50', replacedOn: '2025-03-01' }]) };

function Harness({ start = null, customer }: { start?: TradeFieldValues | null; customer: RxCustomer }) {
  const [value, setValue] = useState<TradeFieldValues | null>(start);
  return (
    <>
      <PrescriptionChip fields={RX_FIELDS} value={value} onChange={setValue} customer={customer} />
      <output data-testid="value">{JSON.stringify(value)}</output>
    </>
  );
}
const valueNow = () => JSON.parse(screen.getByTestId('value').textContent ?? 'null');
const customer: RxCustomer = { id: 'c-local', serverId: 'c1', displayName: 'Meena Shah', tradeFields: { village: 'Sanand', ...SAVED } };

function open(start: TradeFieldValues | null, who = customer) {
  render(<Harness start={start} customer={who} />);
  fireEvent.click(screen.getByRole('button', { name: /Prescription/ }));
  return screen.getByRole('button', { name: 'Save this prescription for Meena Shah' }) as HTMLButtonElement;
}

beforeEach(() => {
  cloud.online = true;
  cloud.local = { id: 'c-local', serverId: 'c1', updatedAt: '2026-12-01T10:00:00Z' };
  cloud.updateContact.mockClear();
  cloud.updateLocal.mockClear();
  localStorage.setItem(TRADE_FIELDS_VERSION_KEY, '1');
});
afterEach(() => { cleanup(); localStorage.clear(); });

describe('the customer\'s prescription in the chip', () => {
  it('cannot save while nothing is typed, nor the prescription already kept', () => {
    expect(open(null).disabled).toBe(true);
    cleanup();
    expect(open({ rxRightSph: '-1.00', rxLeftSph: ' -1.25 ' }).disabled).toBe(true);
    expect(screen.getByText('This is the prescription already saved for this customer.')).toBeTruthy();
  });

  it('online: keeps the new one on the customer, the old one first in the history, other values untouched', async () => {
    const save = open({ rxRightSph: '-2.00', rxLeftSph: '-1.75' });
    fireEvent.click(save);
    expect(await screen.findByText('Saved.')).toBeTruthy();
    const [id, body, base] = cloud.updateContact.mock.calls[0] as [string, { tradeFields: Record<string, unknown> }, string];
    expect([id, base]).toEqual(['c1', '2026-12-01T10:00:00Z']);
    expect(body.tradeFields).toMatchObject({ village: 'Sanand', rxRightSph: '-2.00', rxLeftSph: '-1.75' });
    expect(JSON.parse(String(body.tradeFields.rxHistory))).toEqual([
      { rxRightSph: '-1.00', rxLeftSph: '-1.25', replacedOn: todayLocal() },
      { rxRightSph: '-0.50', replacedOn: '2025-03-01' },
    ]);
    await waitFor(() => expect(save.disabled).toBe(true));
  });

  it('offline: saves through this computer\'s store, or says the customer is not here yet', async () => {
    cloud.online = false;
    fireEvent.click(open({ rxRightSph: '-2.00' }));
    expect(await screen.findByText('Saved on this computer — it syncs when the connection returns.')).toBeTruthy();
    expect(cloud.updateLocal.mock.calls[0]).toEqual(['contacts', 'c-local', expect.objectContaining({ tradeFields: expect.objectContaining({ rxRightSph: '-2.00' }) })]);
    expect(cloud.updateContact).not.toHaveBeenCalled();
    cleanup();
    cloud.local = undefined;
    fireEvent.click(open({ rxRightSph: '-2.00' }));
    expect((await screen.findByRole('alert')).textContent).toMatch(/has not reached this computer yet/);
    expect(cloud.updateLocal).toHaveBeenCalledTimes(1);
  });

  it('when the cloud does not take trade fields, says so and sends nothing', async () => {
    localStorage.removeItem(TRADE_FIELDS_VERSION_KEY);
    fireEvent.click(open({ rxRightSph: '-2.00' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Prescriptions cannot be kept yet. Update the app.');
    expect(cloud.updateContact).not.toHaveBeenCalled();
  });

  it('lists the kept and earlier prescriptions; Use copies one in, keeping the bill\'s other values', () => {
    open({ rxRightSph: '-3.00', rxRightAxis: 90, lensType: 'Progressive' });
    const lines = [...document.querySelectorAll('.tf-rx-customer li')];
    expect(lines.map((li) => li.firstChild?.textContent)).toEqual([
      'Earlier · Right eye -1.00 / - x - · Left eye -1.25 / - x -',
      'Until 2025-03-01 · Right eye -0.50 / - x -',
    ]);
    fireEvent.click(lines[1].querySelector('button')!);
    expect(valueNow()).toEqual({ rxRightSph: '-0.50', lensType: 'Progressive' });
  });
});
