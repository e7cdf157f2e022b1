import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ServiceDueReply } from './garageRules';

const api = vi.hoisted(() => ({
  serviceDue: vi.fn(), markServiceDue: vi.fn(), vehicleHistory: vi.fn(), listPackages: vi.fn(), addPackage: vi.fn(), removePackage: vi.fn(),
  listIntakePhotos: vi.fn(), addIntakePhoto: vi.fn(),
}));
vi.mock('./api', () => api);

import { Garage } from './Garage';
import { DamageMarksEditor } from './VehicleBlock';
import { ServicePackagesCard } from './ServicePackages';
import { IntakePhotosCard } from './IntakePhotosCard';
import { newDamageMark, type DamageMark } from './intake';

const dueReply = (): ServiceDueReply => ({
  today: '2026-03-10', hiddenInJob: 1,
  items: [
    { regNo: 'GJ01AB1234', make: 'Maruti', model: 'Swift', customerName: 'Harpreet', customerPhone: '9825012345', dueOn: '2026-03-12', dueBy: 'km',
      kmEstimated: true, overdue: false, dueAtKm: 45000, lastKm: 44000, lastKmDay: '2026-03-01', kmLeft: 1000, invoiceId: 'inv1', invoiceNumber: 'INV-7',
      lastVisit: '2025-09-12', mark: { status: 'REMINDED', remindCount: 2 } },
    { regNo: 'GJ05CD0001', customerName: 'Asha', customerPhone: '', dueOn: '2026-03-08', dueBy: 'date', overdue: true, invoiceId: 'inv2',
      invoiceNumber: null, lastVisit: '2025-09-08' },
  ],
});

beforeEach(() => {
  Object.values(api).forEach((f) => f.mockReset());
  api.serviceDue.mockResolvedValue(dueReply());
  api.markServiceDue.mockResolvedValue({});
  api.listPackages.mockResolvedValue([]);
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); });

const desk = (route: Record<string, unknown> = {}, go = vi.fn()) =>
  render(<Garage route={{ name: 'garage', ...route }} go={go} business={{ id: 'b', tradeName: 'Singh Auto' }} />);

describe('service due', () => {
  it('lists the rows with their follow-up and sends marks: the odometer as km, never with a clear, a booking only with a day', async () => {
    const go = vi.fn();
    desk({}, go);
    const row = within(await screen.findByText('GJ01AB1234').then((b) => b.closest('tr')!));
    expect(row.getByText('About 2026-03-12')).toBeTruthy();
    expect(row.getByText('By km')).toBeTruthy();
    expect(row.getByText('Reminded 2 times')).toBeTruthy();
    expect(row.getByText('Last km 44,000 (2026-03-01)')).toBeTruthy();
    expect(screen.getByText('Not listed because the vehicle is already in for a job: 1')).toBeTruthy();

    const booked = row.getByRole('button', { name: 'Booked in' }) as HTMLButtonElement;
    expect(booked.disabled).toBe(true);
    fireEvent.change(row.getByLabelText('Odometer now (km)'), { target: { value: '45,210' } });
    fireEvent.click(row.getByRole('button', { name: 'Clear' }));
    await waitFor(() => expect(api.markServiceDue).toHaveBeenCalledTimes(1));
    expect(api.markServiceDue).toHaveBeenLastCalledWith({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'CLEARED' });

    fireEvent.change(row.getByLabelText('Odometer now (km)'), { target: { value: '45,210' } });
    await waitFor(() => expect((row.getByRole('button', { name: 'Mark reminded' }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(row.getByRole('button', { name: 'Mark reminded' }));
    await waitFor(() => expect(api.markServiceDue).toHaveBeenCalledTimes(2));
    expect(api.markServiceDue).toHaveBeenLastCalledWith({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'REMINDED', kmNow: 45210 });
    await waitFor(() => expect((row.getByLabelText('Odometer now (km)') as HTMLInputElement).value).toBe(''));

    fireEvent.change(row.getByLabelText('Booked in for'), { target: { value: '2026-03-14' } });
    await waitFor(() => expect(booked.disabled).toBe(false));
    fireEvent.click(booked);
    await waitFor(() => expect(api.markServiceDue).toHaveBeenLastCalledWith({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'BOOKED', bookedOn: '2026-03-14' }));

    fireEvent.click(row.getByRole('button', { name: 'GJ01AB1234' }));
    expect(go).toHaveBeenCalledWith({ name: 'garage', tab: 'history', regNo: 'GJ01AB1234' });
  });

  it('opens WhatsApp with the reminder and marks the row reminded; a customer without a phone cannot be reminded', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    desk();
    const first = within((await screen.findByText('GJ01AB1234')).closest('tr')!);
    fireEvent.click(first.getByRole('button', { name: 'Remind on WhatsApp' }));
    expect(String(open.mock.calls[0]![0])).toMatch(/^https:\/\/wa\.me\/919825012345\?text=Namaste%20Harpreet/);
    expect(decodeURIComponent(String(open.mock.calls[0]![0]))).toContain('Thank you — Singh Auto');
    await waitFor(() => expect(api.markServiceDue).toHaveBeenCalledWith({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'REMINDED' }));
    const second = within(screen.getByText('GJ05CD0001').closest('tr')!);
    expect((second.getByRole('button', { name: 'Remind on WhatsApp' }) as HTMLButtonElement).disabled).toBe(true);
    expect(second.getByText('Draft invoice')).toBeTruthy();
  });

  it('filters by follow-up, and shows the empty card when nothing is due', async () => {
    desk();
    await screen.findByText('GJ01AB1234');
    fireEvent.click(screen.getByRole('tab', { name: 'Booked in' }));
    expect(screen.getByText('No vehicle in this part of the list.')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Not reminded yet' }));
    expect(screen.queryByText('GJ01AB1234')).toBeNull();
    expect(screen.getByText('GJ05CD0001')).toBeTruthy();
    cleanup();
    api.serviceDue.mockResolvedValue({ items: [], today: '2026-03-10', hiddenInJob: 0 });
    desk();
    expect(await screen.findByText('No vehicle is due for service')).toBeTruthy();
  });

  it('reloads with the window chosen', async () => {
    desk();
    await screen.findByText('GJ01AB1234');
    fireEvent.click(screen.getByRole('tab', { name: 'Overdue + next 30 days' }));
    await waitFor(() => expect(api.serviceDue).toHaveBeenLastCalledWith(30));
  });
});

describe('vehicle history', () => {
  it('shows only with 4 letters or digits, looks up a number from the route at once, and lists bills and jobs', async () => {
    api.vehicleHistory.mockResolvedValue({
      regNo: 'GJ01AB1234', make: 'Maruti', model: null,
      bills: [{ id: 'inv1', invoiceNumber: 'INV-7', invoiceDate: '2025-09-12', customerName: 'Harpreet', kmReading: 44000, jobCardNo: 'JC-3',
        lines: [{ description: 'Engine oil', quantity: '3.500', unit: 'LTR' }], nextServiceDate: '2026-03-12', totalPaise: 250000, balanceDuePaise: 50000 }],
      jobs: [{ id: 'j1', number: 'JO-4', receivedAt: '2025-09-10T10:00:00+05:30', problem: 'Brakes squeak', deliveredAt: null, status: 'IN_PROGRESS' }],
    });
    const go = vi.fn();
    desk({ regNo: 'gj01ab1234' }, go);
    expect(await screen.findByText('Engine oil × 3.5 LTR')).toBeTruthy();
    expect(api.vehicleHistory).toHaveBeenCalledWith('GJ01AB1234');
    expect(screen.getByText('Next service on 2026-03-12')).toBeTruthy();
    expect(screen.getByText('44,000')).toBeTruthy();
    fireEvent.click(screen.getByText('Brakes squeak'));
    expect(go).toHaveBeenCalledWith({ name: 'jobOrders', id: 'j1' });

    const box = screen.getByLabelText('Vehicle no.') as HTMLInputElement;
    const show = screen.getByRole('button', { name: 'Show' }) as HTMLButtonElement;
    fireEvent.change(box, { target: { value: 'gj1' } });
    expect(box.value).toBe('GJ1');
    expect(show.disabled).toBe(true);
    fireEvent.change(box, { target: { value: 'GJ 01' } });
    expect(show.disabled).toBe(false);
  });
});

describe('intake pieces', () => {
  it('adds marks up to 30 and no more', () => {
    let marks: DamageMark[] = Array.from({ length: 29 }, newDamageMark);
    const { rerender } = render(<DamageMarksEditor value={marks} onChange={(m) => { marks = m; }} />);
    fireEvent.click(screen.getByRole('button', { name: '+ Add a mark' }));
    expect(marks).toHaveLength(30);
    rerender(<DamageMarksEditor value={marks} onChange={(m) => { marks = m; }} />);
    expect((screen.getByRole('button', { name: '+ Add a mark' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('adds a package after the filled rows, keeping months already typed', async () => {
    api.listPackages.mockResolvedValue([{ id: 'p1', name: 'Periodic service', afterKm: 10000, afterMonths: 6, lines: [{ description: 'Oil', quantity: '3' }] }]);
    const onLines = vi.fn(); const onWarranty = vi.fn();
    render(<ServicePackagesCard lines={[{ description: 'Pads', quantity: '1' }, { description: '', quantity: '' }]} onLines={onLines}
      warranty={{ days: '', km: '', nextKm: '', nextMonths: '3' }} onWarranty={onWarranty}
      fromPackage={(l) => ({ ...l })} blankLine={() => ({ description: '', quantity: '' })} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Add Periodic service' }));
    expect(onLines).toHaveBeenCalledWith([{ description: 'Pads', quantity: '1' }, { description: 'Oil', quantity: '3' }, { description: '', quantity: '' }]);
    expect(onWarranty).toHaveBeenCalledWith({ days: '', km: '', nextKm: '10000', nextMonths: '3' });
  });

  it('offers no 9th photo and none on a cancelled job', async () => {
    api.listIntakePhotos.mockResolvedValue(Array.from({ length: 8 }, (_, i) => ({ id: `ph${i}`, dataUrl: 'data:image/png;base64,AA', note: null })));
    render(<IntakePhotosCard jobId="j1" status="RECEIVED" damageMarks={[{ area: 'ROOF', kind: 'DENT' }]} />);
    expect(await screen.findAllByAltText('Photo at intake')).toHaveLength(8);
    expect(screen.getByText('Roof - Dent')).toBeTruthy();
    expect(screen.queryByLabelText('Photo at intake')).toBeNull();
    cleanup();
    api.listIntakePhotos.mockResolvedValue([]);
    render(<IntakePhotosCard jobId="j1" status="RECEIVED" />);
    expect(await screen.findByLabelText('Photo at intake')).toBeTruthy();
    cleanup();
    render(<IntakePhotosCard jobId="j1" status="CANCELLED" />);
    await act(async () => {});
    expect(await screen.findByText('No photos yet.')).toBeTruthy();
    expect(screen.queryByLabelText('Photo at intake')).toBeNull();
  });
});
