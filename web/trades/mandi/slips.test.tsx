import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';

const calls = vi.hoisted(() => ({ listMandiLotPhotos: vi.fn(), addMandiLotPhoto: vi.fn(), downloadMandiLotSlip: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { LotPhotos } from './LotSlipsPanel';
import { lotTagBytes, slipFileName, slipMessage } from './slipRules';
import { lotTagLink } from './lotRules';
import type { MandiLot } from './types';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const lot = (over: Partial<MandiLot> = {}): MandiLot => ({
  id: '0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b', lotNo: 7, arrivalDate: '2026-12-17', contactId: 'f1', farmerName: 'Ramesh', productId: 'p1',
  produce: 'Wheat', unit: 'QTL', bags: 12, netQty: '21.44', status: 'ARRIVED', photoCount: 0, ...over,
});
const photo = (i: number) => ({ id: `ph${i}`, dataUrl: 'data:image/png;base64,AAAA', note: i === 0 ? 'Heap from the gate' : null });

describe('lot slips', () => {
  it('names the file after the lot and the slip, and says the lot in the message', () => {
    expect(slipFileName(7, 'TAG')).toBe('lot-7-tag.pdf');
    expect(slipFileName(12, 'AAMAD')).toBe('lot-12-aamad.pdf');
    expect(slipMessage(lot())).toBe('Lot 7: Wheat, 21.44 QTL.');
  });
  it('writes the tag for the slip printer with the lot link in its QR and a cut at the end', () => {
    const bytes = lotTagBytes(lot(), 58);
    const text = String.fromCharCode(...bytes);
    expect(text).toContain('LOT 7');
    expect(text).toContain(lotTagLink(lot().id));
    expect(bytes.slice(-4)).toEqual([29, 86, 66, 0]);
  });
});

describe('lot photos', () => {
  it.each([
    ['fewer than 6: the chooser', 2, 'ARRIVED', true, false],
    ['6: no chooser, the limit said', 6, 'SOLD', false, true],
    ['a cancelled lot: its photos, no chooser', 2, 'CANCELLED', false, false],
  ])('%s', async (_, n, status, chooser, limit) => {
    calls.listMandiLotPhotos.mockResolvedValue({ items: Array.from({ length: n }, (_, i) => photo(i)) });
    render(<LotPhotos lot={lot({ status, photoCount: n })} onSaved={() => {}} />);
    expect((await screen.findAllByRole('img')).length).toBe(n);
    expect(screen.getByAltText('Heap from the gate')).toBeTruthy();
    expect(document.querySelector('input[type="file"]') !== null).toBe(chooser);
    expect(screen.queryByText('At most 6 pictures are kept for one lot.') !== null).toBe(limit);
  });
  it('a file that is no picture is refused by the preparer and nothing is sent', async () => {
    calls.listMandiLotPhotos.mockResolvedValue({ items: [] });
    render(<LotPhotos lot={lot()} onSaved={() => {}} />);
    await screen.findByText('No photos yet.');
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    const { fireEvent } = await import('@testing-library/react');
    fireEvent.change(input, { target: { files: [new File(['x'], 'notes.txt', { type: 'text/plain' })] } });
    expect(await screen.findByRole('alert')).toBeTruthy();
    expect(calls.addMandiLotPhoto).not.toHaveBeenCalled();
  });
});
