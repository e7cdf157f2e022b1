import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { blankForm } from './form';
import { heldKey, parkedKey, type HeldBill } from './keep';
import { InvoiceEditor } from './InvoiceEditor';

const business = { id: 'b1', registrationType: 'regular', stateCode: '24', role: 'owner' };
const heldBill = (id: string, notes: string): HeldBill => ({
  id, heldAt: '2026-11-28T10:00:00.000Z', customer: `Buyer ${id}`, lines: 0, form: { ...blankForm('2026-11-28'), notes },
});

beforeEach(() => { fakeFetch(() => failure(404, 'Not here')); });
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

// The editor's first render reads the local database and the trade tables: room for a busy machine.
const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };

describe('taking a held bill back', () => {
  it('parks it first and leaves the held list alone when the park did not stick', ROOM, async () => {
    localStorage.setItem(heldKey('b1'), JSON.stringify([heldBill('h1', 'Deliver by noon')]));
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, k: string, v: string) {
      if (this === window.sessionStorage) throw new Error('full');
      setItem.call(this, k, v);
    });
    render(<InvoiceEditor go={vi.fn()} business={business} />);
    fireEvent.click(await screen.findByRole('tab', { name: /Buyer h1/ }, WAIT));
    expect(await screen.findByText('This computer cannot keep a held bill. Finish this bill first.', {}, WAIT)).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(heldKey('b1'))!).map((b: HeldBill) => b.id)).toEqual(['h1']);
  });

  it('opens the editor on it and takes it off the list', ROOM, async () => {
    localStorage.setItem(heldKey('b1'), JSON.stringify([heldBill('h1', 'Deliver by noon'), heldBill('h2', 'Other')]));
    render(<InvoiceEditor go={vi.fn()} business={business} />);
    fireEvent.click(await screen.findByRole('tab', { name: /Buyer h1/ }, WAIT));
    await waitFor(() => expect((screen.getByLabelText('Notes') as HTMLTextAreaElement).value).toBe('Deliver by noon'), WAIT);
    expect(JSON.parse(localStorage.getItem(heldKey('b1'))!).map((b: HeldBill) => b.id)).toEqual(['h2']);
    // Read once: the parked copy is gone after the editor opened on it.
    expect(sessionStorage.getItem(parkedKey('b1'))).toBeNull();
  });
});
