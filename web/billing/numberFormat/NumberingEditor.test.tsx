import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests } from '../../cloud/session';
import { signIn } from '../../cloud/sync/sync.testkit';
import { NumberingEditor } from './NumberingEditor';
import type { NumberingSeries } from './format';

const NOW = Date.parse('2026-12-10T06:00:00.000Z');
const series = (over: Partial<NumberingSeries> = {}): NumberingSeries => ({
  documentType: 'invoice', fiscalYear: '2026-27', series: 'INV', numberFormat: '{SERIES}/{FY}/{N:4}', nextNumber: 1, next: 'INV/2026-27/0001', ...over,
});
let seen: SeenRequest[];

beforeEach(() => { seen = []; signIn(); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const open = (s: NumberingSeries, hwm = 0, onSaved = vi.fn()) =>
  render(<NumberingEditor series={s} maxLength={16} highWaterMark={hwm} onSaved={onSaved} onCancel={vi.fn()} now={NOW} />);
// A first render is slow on a busy machine.
const ROOM = { timeout: 20_000 };
const save = () => screen.getByRole('button', { name: /^Save/ }) as HTMLButtonElement;

describe('the number format editor', () => {
  it('opens a {SERIES} format in the builder; a typed code is cleaned; the owner saves only what changed', ROOM, async () => {
    fakeFetch((req) => { seen.push(req); return envelope({ ok: true }); });
    const onSaved = vi.fn();
    open(series(), 0, onSaved);
    expect((screen.getByLabelText('Your code (optional)') as HTMLInputElement).value).toBe('INV');
    expect((screen.getByLabelText('Digits') as HTMLSelectElement).value).toBe('4');
    expect(screen.getByText('FY 2026-27 · no invoice issued yet')).toBeTruthy();
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Your code (optional)'), { target: { value: 'kr 1' } });
    expect((screen.getByLabelText('Your code (optional)') as HTMLInputElement).value).toBe('KR1');
    fireEvent.change(screen.getByLabelText('Digits'), { target: { value: '3' } });
    expect(screen.getByTestId('nf-preview').textContent).toBe('KR1/2026-27/001');
    fireEvent.click(save());
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(seen.map((r) => [r.method, r.path, r.body])).toEqual([['PUT', '/numbering-series',
      { documentType: 'invoice', fiscalYear: '2026-27', series: 'INV', numberFormat: 'KR1/{FY}/{N:3}' }]]);
  });

  it('a format with two separators opens as own format; the cloud\'s refusal is shown under the controls', ROOM, async () => {
    fakeFetch(() => failure(403, 'Only the owner or an admin can change numbering.'));
    open(series({ numberFormat: 'INV-{FY}/{N:3}' }));
    expect((screen.getByLabelText('Your own format') as HTMLInputElement).value).toBe('INV-{FY}/{N:3}');
    fireEvent.change(screen.getByLabelText('Next bill number'), { target: { value: '50' } });
    fireEvent.click(save());
    expect((await screen.findByRole('alert')).textContent).toBe('Only the owner or an admin can change numbering.');
  });

  it('once numbers are issued this year, the next number starts next April and the save says so', ROOM, () => {
    open(series({ highWaterMark: 120, nextNumber: 121, next: 'INV/2026-27/0121' }), 120);
    expect(screen.getByText('FY 2026-27 · highest invoice number issued so far: 120')).toBeTruthy();
    expect(screen.getByLabelText('First number from 1 April')).toBeTruthy();
    expect(screen.getByText(/Numbers of 2026-27 run on as INV\/2026-27\/0121/)).toBeTruthy();
    expect(save().textContent).toBe('Save from 1 April');
  });
});
