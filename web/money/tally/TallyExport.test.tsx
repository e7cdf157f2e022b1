// The Tally card: what it will make from the parts and periods picked, the single XML file, the
// ZIP of several, a made file forgotten when the choice changes, and a failed download.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { todayLocal } from '../../shell/format';
import { tallyPeriodRange } from './tallyFiles';
import { TallyExport } from './TallyExport';

const saved = vi.fn(async (_b: Blob, name: string) => ({ name, path: null }));
vi.mock('../../cloud/desktop', async (orig) => ({ ...(await orig<object>()), saveBlobAs: (b: Blob, n: string) => saved(b, n) }));

let seen: SeenRequest[];
let refuse = false;
const xmlOf = (path: string) => `<?xml version="1.0"?><ENVELOPE><PART>${new URL(path, 'http://x').searchParams.toString()}</PART></ENVELOPE>`;

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  saved.mockClear();
  refuse = false;
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  ({ seen } = fakeFetch((req) => {
    if (!req.path.startsWith('/accounting/tally-export')) return failure(404, 'No such endpoint');
    if (refuse && req.path.includes('part=vouchers')) return failure(403, 'Your role cannot export the books');
    return new Response(xmlOf(req.path), { status: 200, headers: { 'Content-Type': 'application/xml' } });
  }));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const pressed = (name: string) => button(name).getAttribute('aria-pressed');
const today = todayLocal();
const fy = tallyPeriodRange('fy', today);

async function saveMade(): Promise<{ blob: Blob; name: string }> {
  await act(async () => { fireEvent.click(button('Save to this computer')); });
  await waitFor(() => expect(saved).toHaveBeenCalled());
  const [blob, name] = saved.mock.calls[saved.mock.calls.length - 1];
  return { blob, name };
}

describe('the Tally card', () => {
  it('starts with masters and this year, and says what each choice will make', () => {
    render(<TallyExport />);
    expect([pressed('Masters (import first)'), pressed('Vouchers'), pressed('This financial year'), pressed('Last month')]).toEqual(['true', 'true', 'true', 'false']);
    expect(button('Make 2 files in one').disabled).toBe(false);
    expect(screen.getByText('2 files, sent together as one ZIP')).toBeTruthy();

    fireEvent.click(button('Vouchers'));
    expect(screen.queryByText('Which periods (pick as many as you want)')).toBeNull();
    expect(button('Make the file')).toBeTruthy();
    expect(screen.getByText('tally-masters.xml')).toBeTruthy();

    fireEvent.click(button('Masters (import first)'));
    expect(button('Make the file').disabled).toBe(true);
    expect(screen.getByText('Pick masters, or vouchers with at least one period.')).toBeTruthy();
    // Vouchers with no period make nothing either.
    fireEvent.click(button('Vouchers'));
    fireEvent.click(button('This financial year'));
    expect(button('Make the file').disabled).toBe(true);
  });

  it('adds a range by hand, skips one already listed, and removes it again', () => {
    render(<TallyExport />);
    const from = screen.getByLabelText('From') as HTMLInputElement, to = screen.getByLabelText('To') as HTMLInputElement;
    expect(button('Add these dates').disabled).toBe(true);
    fireEvent.change(from, { target: { value: '2026-04-10' } });
    fireEvent.change(to, { target: { value: '2026-04-01' } });
    expect(button('Add these dates').disabled).toBe(true);  // back to front
    fireEvent.change(from, { target: { value: fy.from } });
    fireEvent.change(to, { target: { value: fy.to } });
    fireEvent.click(button('Add these dates'));
    expect([from.value, to.value]).toEqual(['', '']);
    expect(screen.getByText(`${fy.from} → ${fy.to}`, { exact: false })).toBeTruthy();
    // The same days as this financial year: still one vouchers file.
    expect(button('Make 2 files in one')).toBeTruthy();
    fireEvent.click(button('Remove'));
    expect(screen.queryByText(`${fy.from} → ${fy.to}`, { exact: false })).toBeNull();
  });

  it('makes one XML file under its own name for a single part', async () => {
    render(<TallyExport />);
    fireEvent.click(button('Vouchers'));
    await act(async () => { fireEvent.click(button('Make the file')); });
    await screen.findByText('1 file(s), 1 KB');
    expect(seen.map((r) => r.path)).toEqual(['/accounting/tally-export?part=masters']);
    const { blob, name } = await saveMade();
    expect([name, blob.type]).toEqual(['tally-masters.xml', 'application/xml']);
    expect(await blob.text()).toBe(xmlOf('/accounting/tally-export?part=masters'));
  });

  it('packs several parts into one ZIP named for today, each entry the file as sent', async () => {
    render(<TallyExport />);
    fireEvent.click(button('Last month'));
    await act(async () => { fireEvent.click(button('Make 3 files in one')); });
    await screen.findByText('3 file(s), 1 KB');
    const last = tallyPeriodRange('lastMonth', today);
    // Masters first, then the periods in the order they were switched on.
    expect(seen.map((r) => r.path)).toEqual([
      '/accounting/tally-export?part=masters',
      `/accounting/tally-export?part=vouchers&from=${fy.from}&to=${fy.to}`,
      `/accounting/tally-export?part=vouchers&from=${last.from}&to=${last.to}`,
    ]);
    const { blob, name } = await saveMade();
    expect([name, blob.type]).toEqual([`tally-export-${today}.zip`, 'application/zip']);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const end = new DataView(bytes.buffer, bytes.length - 22);
    expect([end.getUint32(0, true), end.getUint16(8, true), end.getUint16(10, true)]).toEqual([0x06054b50, 3, 3]);
    const text = new TextDecoder().decode(bytes);
    expect(text).toContain(`tally-vouchers-${last.from}_to_${last.to}.xml`);
    expect(text).toContain(xmlOf(`/x?part=vouchers&from=${last.from}&to=${last.to}`));
  });

  it('forgets a made file as soon as what is sent changes', async () => {
    render(<TallyExport />);
    await act(async () => { fireEvent.click(button('Make 2 files in one')); });
    await screen.findByText(`tally-export-${today}.zip`);
    fireEvent.click(button('This quarter'));
    expect(screen.queryByText(`tally-export-${today}.zip`)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Save to this computer' })).toBeNull();
    expect(button('Make 3 files in one')).toBeTruthy();
  });

  it('offers no file when a part fails, and shows why', async () => {
    refuse = true;
    render(<TallyExport />);
    await act(async () => { fireEvent.click(button('Make 2 files in one')); });
    expect((await screen.findByRole('alert')).textContent).toContain('Your role cannot export the books');
    expect(screen.queryByRole('button', { name: 'Save to this computer' })).toBeNull();
    expect(button('Make 2 files in one').disabled).toBe(false);
  });
});
