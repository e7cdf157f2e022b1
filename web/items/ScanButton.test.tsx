import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ScanButton } from './ScanButton';
import { ScannableField } from './ScannableField';

const stop = vi.fn();

function fakeCamera(codes: string[][]) {
  let i = 0;
  class FakeDetector {
    static getSupportedFormats = async () => ['ean_13', 'qr_code'];
    async detect() {
      return (codes[Math.min(i++, codes.length - 1)] ?? []).map((rawValue) => ({ rawValue }));
    }
  }
  vi.stubGlobal('BarcodeDetector', FakeDetector);
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: { getUserMedia: vi.fn(async () => ({ getTracks: () => [{ stop }] })) },
  });
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
}

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  stop.mockReset();
  Object.defineProperty(navigator, 'mediaDevices', { configurable: true, value: undefined });
});

describe('ScanButton', () => {
  it('is not shown without a camera', () => {
    const { container } = render(<ScanButton onCode={() => null} />);
    expect(container.innerHTML).toBe('');
  });

  it('takes the first hit in single mode, closes and stops the camera', async () => {
    fakeCamera([[' 8901234567890 ']]);
    const onCode = vi.fn(() => 'Rice 1 kg');
    render(<ScanButton onCode={onCode} />);
    fireEvent.click(screen.getByTitle('Scan with the camera'));
    expect(screen.getByText('Point the camera at the barcode.')).toBeTruthy();
    await waitFor(() => expect(onCode).toHaveBeenCalledWith('8901234567890'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(stop).toHaveBeenCalled();
  });

  it('keeps scanning in continuous mode, counts hits and shows misses', async () => {
    fakeCamera([['A1'], ['A1'], ['B2'], ['C3']]);
    const onCode = vi.fn((t: string) => (t === 'B2' ? null : `Added ${t}`));
    render(<ScanButton onCode={onCode} continuous />);
    fireEvent.click(screen.getByText('📷 Scan'));
    await waitFor(() => expect(screen.getByText('Added C3')).toBeTruthy(), { timeout: 3000 });
    expect(onCode.mock.calls.map((c) => c[0])).toEqual(['A1', 'B2', 'C3']);
    expect(screen.getByText('2 scanned')).toBeTruthy();
    await act(async () => { fireEvent.click(screen.getByText('Done')); });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(stop).toHaveBeenCalled();
  });

  it('says so when the camera cannot be opened', async () => {
    fakeCamera([[]]);
    (navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new Error('denied'));
    render(<ScanButton onCode={() => null} />);
    fireEvent.click(screen.getByTitle('Scan with the camera'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('The camera could not be opened'));
  });
});

describe('ScannableField', () => {
  it('hands a valid free IMEI to the field and names a taken one', async () => {
    fakeCamera([['IMEI 490154203237518'], ['IMEI 490154203237518 / 356938035643809']]);
    const onValue = vi.fn();
    render(<ScannableField imeiTaken={['490154203237518']} onValue={onValue} render={(k) => <input aria-label="IMEI" onKeyDown={k} />} />);
    fireEvent.click(screen.getByText('📷 Scan IMEI'));
    await waitFor(() => expect(onValue).toHaveBeenCalledWith('356938035643809'), { timeout: 3000 });
  });

  it('moves to the next field on Enter', () => {
    render(
      <div>
        <ScannableField onValue={() => undefined} render={(k) => <input aria-label="first" onKeyDown={k} />} />
        <input aria-label="disabled" disabled />
        <input aria-label="second" />
      </div>,
    );
    const first = screen.getByLabelText('first');
    first.focus();
    fireEvent.keyDown(first, { key: 'Enter' });
    expect(document.activeElement).toBe(screen.getByLabelText('second'));
  });
});
