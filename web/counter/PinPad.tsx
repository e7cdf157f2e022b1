// The PIN pad of the lock and of a manager's approval: dots, keys and a hidden field that takes
// typed digits, Enter acting as Go.
import { startTransition, useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';

export function PinPad({ onPin, busy, lockedSeconds, error, onTyped }: {
  onPin: (pin: string) => void; busy: boolean; lockedSeconds: number; error: string | null; onTyped?: () => void;
}) {
  const [pin, setPin] = useState('');
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => { field.current?.focus(); }, []);
  const locked = lockedSeconds > 0;
  const set = (p: string) => { setPin(p.replace(/\D/g, '').slice(0, 6)); onTyped?.(); };
  const go = () => {
    if (pin.length < 4 || busy || locked) return;
    const p = pin;
    onPin(p);
    // Cleared in a render of its own task, after the check's request has left.
    startTransition(() => setPin(''));
  };
  return (
    <div className="pos-pinpad">
      <div className="pos-pin-dots" aria-live="polite" aria-label={translateWith('{0} digits typed', pin.length)}>
        {pin.length ? '●'.repeat(pin.length) : '—'}
      </div>
      <input ref={field} className="pos-pin-hidden" type="password" inputMode="numeric" autoComplete="off" maxLength={6}
        aria-label={translate('PIN')} value={pin} disabled={locked}
        onChange={(e) => set(e.target.value)}
        onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); go(); } }} />
      {locked && <div className="pos-notice" role="alert">{translateWith('Too many wrong PINs. Try again in {0} seconds.', lockedSeconds)}</div>}
      {!locked && error && <div className="pos-notice" role="alert">{error}</div>}
      <div className="pos-pin-keys">
        {['1', '2', '3', '4', '5', '6', '7', '8', '9'].map((d) => (
          <button key={d} type="button" className="btn" disabled={locked || pin.length >= 6} onClick={() => set(pin + d)}>{d}</button>
        ))}
        <button type="button" className="btn" aria-label={translate('Delete a digit')} disabled={!pin.length} onClick={() => set(pin.slice(0, -1))}>⌫</button>
        <button type="button" className="btn" disabled={locked || pin.length >= 6} onClick={() => set(`${pin}0`)}>0</button>
        <button type="button" className="btn primary" disabled={pin.length < 4 || busy || locked} onClick={go}>{translate('Go')}</button>
      </div>
    </div>
  );
}

/** Remaining lockout seconds, re-read every second. */
export function useLockSeconds(read: () => number): number {
  const [, tick] = useState(0);
  useEffect(() => {
    const t = setInterval(() => tick((n) => n + 1), 1000);
    return () => clearInterval(t);
  }, []);
  return Math.ceil(read() / 1000);
}
