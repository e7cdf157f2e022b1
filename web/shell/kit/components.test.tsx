import { act, cleanup, fireEvent, render, screen, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError, OfflineError } from '../../cloud/errors';
import { Modal } from './Modal';
import { Loaded } from './Card';
import { useAction } from './useAction';
import { ErrorCard } from '../state/ErrorCard';
import { explainError } from '../state/explain';
import { useLoad, type LoadState } from '../state/useLoad';

afterEach(() => { cleanup(); vi.useRealTimers(); });

function TwoModals({ onLower, onUpper }: { onLower: () => void; onUpper: () => void }) {
  return (
    <>
      <Modal title="Lower" onClose={onLower}><p>lower</p></Modal>
      <Modal title="Upper" onClose={onUpper}><p>upper</p></Modal>
    </>
  );
}

describe('Modal', () => {
  it('Escape closes only the upper of two dialogs, then the lower one', () => {
    function Host() {
      const [upper, setUpper] = useState(true);
      const [lower, setLower] = useState(true);
      return (
        <>
          {lower && <Modal title="Lower" onClose={() => setLower(false)}>lower</Modal>}
          {upper && <Modal title="Upper" onClose={() => setUpper(false)}>upper</Modal>}
        </>
      );
    }
    render(<Host />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Upper' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Lower' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('calls only the most recent handler', () => {
    const lower = vi.fn(); const upper = vi.fn();
    render(<TwoModals onLower={lower} onUpper={upper} />);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(upper).toHaveBeenCalledTimes(1);
    expect(lower).not.toHaveBeenCalled();
  });

  it('Enter presses the one primary button, and ignores two', () => {
    const ok = vi.fn();
    const { unmount } = render(<Modal title="One" onClose={() => {}}><input aria-label="f" /><button className="btn primary" onClick={ok}>Go</button></Modal>);
    fireEvent.keyDown(screen.getByLabelText('f'), { key: 'Enter' });
    expect(ok).toHaveBeenCalledTimes(1);
    unmount();
    const a = vi.fn(); const b = vi.fn();
    render(<Modal title="Two" onClose={() => {}}><input aria-label="g" /><button className="btn primary" onClick={a}>A</button><button className="btn primary" onClick={b}>B</button></Modal>);
    fireEvent.keyDown(screen.getByLabelText('g'), { key: 'Enter' });
    expect(a).not.toHaveBeenCalled();
    expect(b).not.toHaveBeenCalled();
  });

  it('Enter in a text area or during composition does nothing', () => {
    const ok = vi.fn();
    render(<Modal title="T" onClose={() => {}}><textarea aria-label="t" /><input aria-label="i" /><button className="btn primary" onClick={ok}>Go</button></Modal>);
    fireEvent.keyDown(screen.getByLabelText('t'), { key: 'Enter' });
    fireEvent.keyDown(screen.getByLabelText('i'), { key: 'Enter', isComposing: true });
    expect(ok).not.toHaveBeenCalled();
  });

  it('a backdrop click closes, a click inside does not', () => {
    const close = vi.fn();
    render(<Modal title="B" onClose={close}><p>inside</p></Modal>);
    fireEvent.click(screen.getByText('inside'));
    expect(close).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('dialog').parentElement!);
    expect(close).toHaveBeenCalledTimes(1);
  });
});

describe('explainError and ErrorCard', () => {
  it.each([
    [new ApiError(401, 'x'), 'You were signed out', false],
    [new ApiError(403, 'Module is disabled for this business: restaurant'), 'This part of the app is switched off', false],
    [new ApiError(403, 'Not your shop'), 'Your role does not allow this', false],
    [new ApiError(404, 'No such bill'), 'Not found', false],
    [new ApiError(409, 'Number taken'), 'That clashes with something already saved', false],
    [new ApiError(429, 'slow down'), 'Too many tries', true],
    [new ApiError(503, 'down'), 'Something went wrong at our end', true],
    [new ApiError(422, 'Bad GSTIN'), 'That did not go through', true],
    [new OfflineError('gone'), 'Could not reach Quorvel', true],
    [new TypeError('Failed to fetch'), 'Could not reach Quorvel', true],
  ])('%s', (err, title, retryable) => {
    const x = explainError(err);
    expect(x.title).toBe(title);
    expect(x.retryable).toBe(retryable);
  });

  it('a 404 card has no Try again and only the time in its status line', () => {
    render(<ErrorCard error={new ApiError(404, 'No such bill')} onRetry={() => {}} at={Date.UTC(2025, 0, 1, 3, 35)} />);
    expect(screen.queryByRole('button', { name: 'Try again' })).toBeNull();
    expect(screen.getByText('9:05 am')).toBeTruthy();
    expect(screen.getByText('No such bill')).toBeTruthy();
  });

  it('a 503 card shows HTTP 503 and the time, and retries', () => {
    const retry = vi.fn();
    render(<ErrorCard error={new ApiError(503, 'x')} onRetry={retry} at={Date.UTC(2025, 0, 1, 9, 0)} />);
    expect(screen.getByText('HTTP 503 · 2:30 pm')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(retry).toHaveBeenCalled();
  });

  it('a network failure says no reply', () => {
    render(<ErrorCard error={new Error('boom')} at={Date.UTC(2025, 0, 1, 2, 30)} />);
    expect(screen.getByText('no reply · 8:00 am')).toBeTruthy();
  });
});

describe('useLoad', () => {
  it('turns slow on at 8 s and off when the load settles', async () => {
    vi.useFakeTimers();
    let finish!: (v: string) => void;
    const { result } = renderHook(() => useLoad(() => new Promise<string>((r) => { finish = r; }), []));
    expect(result.current.loading).toBe(true);
    await act(async () => { vi.advanceTimersByTime(7_999); });
    expect(result.current.slow).toBe(false);
    await act(async () => { vi.advanceTimersByTime(1); });
    expect(result.current.slow).toBe(true);
    await act(async () => { finish('ok'); });
    expect(result.current).toMatchObject({ data: 'ok', slow: false, loading: false });
  });

  it('keeps the data while a reload runs and after it fails', async () => {
    let n = 0;
    const { result } = renderHook(() => useLoad(async () => { n += 1; if (n > 1) throw new ApiError(500, 'down'); return 'first'; }, []));
    await act(async () => {});
    expect(result.current.data).toBe('first');
    await act(async () => { result.current.reload(); });
    expect(result.current.data).toBe('first');
    expect(result.current.error).toBe('down');
    expect(result.current.cause).toBeInstanceOf(ApiError);
  });

  it('a 401 calls onSignedOut and sets no error', async () => {
    const out = vi.fn();
    const { result } = renderHook(() => useLoad(async () => { throw new ApiError(401, 'Signed out'); }, [], out));
    await act(async () => {});
    expect(out).toHaveBeenCalledTimes(1);
    expect(result.current.error).toBeNull();
  });

  it('drops the result of a load whose deps changed', async () => {
    const gates: Record<string, (v: string) => void> = {};
    const { result, rerender } = renderHook(({ k }) => useLoad(() => new Promise<string>((r) => { gates[k] = r; }), [k]), { initialProps: { k: 'a' } });
    rerender({ k: 'b' });
    await act(async () => { gates.b('B'); });
    await act(async () => { gates.a('A'); });
    expect(result.current.data).toBe('B');
  });
});

describe('Loaded and useAction', () => {
  const state = (over: Partial<LoadState<string>>): LoadState<string> =>
    ({ data: null, error: null, cause: null, loading: false, slow: false, reload: () => {}, ...over });

  it('shows the data rather than the error when it has both', () => {
    render(<Loaded load={state({ data: 'rows here', error: 'down', cause: new ApiError(500, 'down') })}>{(d) => <p>{d}</p>}</Loaded>);
    expect(screen.getByText('rows here')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows the error card without data, placeholders while loading', () => {
    const { unmount } = render(<Loaded load={state({ error: 'x', cause: new ApiError(500, 'x') })}>{() => null}</Loaded>);
    expect(screen.getByRole('alert')).toBeTruthy();
    unmount();
    render(<Loaded load={state({ loading: true })}>{() => null}</Loaded>);
    expect(screen.getByRole('status', { name: 'Loading' })).toBeTruthy();
  });

  it('run of a 409 gives the title, a full stop and the server message', async () => {
    const { result } = renderHook(() => useAction());
    let ok: boolean | undefined;
    await act(async () => { ok = await result.current.run(async () => { throw new ApiError(409, 'Invoice number INV-7 is taken'); }); });
    expect(ok).toBe(false);
    expect(result.current.error).toBe('That clashes with something already saved. Invoice number INV-7 is taken');
    expect(result.current.busy).toBe(false);
    await act(async () => { ok = await result.current.run(async () => {}); });
    expect(ok).toBe(true);
    expect(result.current.error).toBeNull();
  });
});
