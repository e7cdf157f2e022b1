import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';

const saveBlobAs = vi.fn();
vi.mock('../../cloud/desktop', () => ({ saveBlobAs: (...a: unknown[]) => saveBlobAs(...a) }));
const { ShareFile } = await import('./ShareFile');

const file = { blob: new Blob(['%PDF'], { type: 'application/pdf' }), name: 'slip-4.pdf' };
let opened: unknown[][];

beforeEach(() => {
  saveBlobAs.mockReset();
  opened = [];
  vi.spyOn(window, 'open').mockImplementation((...a: unknown[]) => { opened.push(a); return null; });
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); });

const press = async (name: string) => { await act(async () => { fireEvent.click(screen.getByRole('button', { name })); }); };

describe('share panel', () => {
  it('names the saved file, then opens WhatsApp with the link in the message', async () => {
    saveBlobAs.mockResolvedValue({ name: 'slip-4.pdf', path: '/home/a/slip-4.pdf' });
    render(<ShareFile getFile={async () => file} message="Your slip" subject="Slip" phone="09876543210" getLink={async () => 'https://x.in/s/4'} linkLabel="Track" />);
    await press('WhatsApp');
    expect(screen.getByText('slip-4.pdf')).toBeTruthy();
    expect(opened).toEqual([['https://wa.me/919876543210?text=Your%20slip%0ATrack%3A%20https%3A%2F%2Fx.in%2Fs%2F4', '_blank', 'noopener']]);
  });

  it('a save dialog closed without a choice is not reported as saved and opens nothing', async () => {
    saveBlobAs.mockResolvedValue(null);
    render(<ShareFile getFile={async () => file} message="m" subject="s" phone="9876543210" />);
    await press('WhatsApp');
    expect(screen.queryByText('slip-4.pdf')).toBeNull();
    expect(opened).toEqual([]);
  });

  it('shows why the file could not be made, and the fallback text when there is no reason', async () => {
    const getFile = vi.fn().mockRejectedValueOnce(new Error('The server is busy')).mockRejectedValueOnce({});
    render(<ShareFile getFile={getFile} message="m" subject="s" label="Patti PDF" />);
    await press('Patti PDF');
    expect(screen.getByText('The server is busy')).toBeTruthy();
    await press('Patti PDF');
    expect(screen.getByText('Could not make the file')).toBeTruthy();
    expect(saveBlobAs).not.toHaveBeenCalled();
  });

  it('ignores a second press while an action runs, and offers SMS only for a usable phone', async () => {
    let finish!: (v: typeof file) => void;
    const getFile = vi.fn(() => new Promise<typeof file>((r) => { finish = r; }));
    saveBlobAs.mockResolvedValue({ name: 'slip-4.pdf', path: null });
    const { rerender } = render(<ShareFile getFile={getFile} message="m" subject="s" phone="98765" sms />);
    expect(screen.queryByRole('button', { name: 'SMS' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Share…' })).toBeNull();
    await press('Save to this computer');
    fireEvent.click(screen.getByRole('button', { name: 'Email' }));
    expect(getFile).toHaveBeenCalledTimes(1);
    await act(async () => { finish(file); });
    expect(saveBlobAs).toHaveBeenCalledTimes(1);
    rerender(<ShareFile getFile={getFile} message="m" subject="s" phone="9876543210" sms />);
    expect(screen.getByRole('button', { name: 'SMS' })).toBeTruthy();
  });
});
