// The pieces of the lock screen: the dots, the keypad, the PIN field and the two PIN forms.
import { useState, type FormEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { isValidPin, isWeakPin, PIN_MAX_DIGITS, PIN_MIN_DIGITS } from './record';

export function PinDots({ count, typed, known }: { count: number; typed: number; known: boolean }) {
  return (
    <div className="lock-dots" role="img" aria-label={translateWith('{0} digits entered', typed)}>
      {Array.from({ length: count }, (_, i) => (
        <span key={i} className={i < typed ? 'lock-dot filled' : 'lock-dot'}
          style={!known && i >= 4 && i >= typed ? { opacity: 0.35 } : undefined} />
      ))}
    </div>
  );
}

export function LockKeypad({ disabled, canUnlock, showUnlock, onDigit, onDelete, onUnlock }: {
  disabled: boolean; canUnlock: boolean; showUnlock: boolean;
  onDigit: (d: string) => void; onDelete: () => void; onUnlock: () => void;
}) {
  return (
    <div className="lock-keypad">
      {['1', '2', '3', '4', '5', '6', '7', '8', '9'].map((d) => (
        <button key={d} type="button" className="btn" disabled={disabled} onClick={() => onDigit(d)}>{d}</button>
      ))}
      <button type="button" className="btn" aria-label={translate('Delete')} disabled={disabled} onClick={onDelete}>⌫</button>
      <button type="button" className="btn" disabled={disabled} onClick={() => onDigit('0')}>0</button>
      {showUnlock
        ? <button type="button" className="btn primary" aria-label={translate('Unlock')} disabled={disabled || !canUnlock} onClick={onUnlock}>✓</button>
        : <span />}
    </div>
  );
}

export function PinField({ label, value, onChange, autoFocus }: { label: string; value: string; onChange: (v: string) => void; autoFocus?: boolean }) {
  return (
    <label className="lock-field">
      <span>{label}</span>
      <input type="password" inputMode="numeric" autoComplete="off" maxLength={PIN_MAX_DIGITS} autoFocus={autoFocus}
        value={value} onChange={(e) => onChange(e.target.value.replace(/\D/g, '').slice(0, PIN_MAX_DIGITS))} />
    </label>
  );
}

const shapeText = () => translateWith('The PIN must be {0} to {1} digits.', PIN_MIN_DIGITS, PIN_MAX_DIGITS);

/** PIN fields and "Save PIN": `refuse` names what is wrong with the typed PINs before `save` runs;
 *  `save` answers the text to show, or null. */
function PinForm({ labels, refuse, save, clearOnSave }: {
  labels: string[]; refuse: (pins: string[]) => string | null; save: (pins: string[]) => Promise<string | null | void>; clearOnSave?: boolean;
}) {
  const [pins, setPins] = useState(() => labels.map(() => ''));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    const wrong = refuse(pins);
    setError(wrong);
    if (wrong) return;
    setBusy(true);
    if (clearOnSave) setPins(labels.map(() => ''));
    try {
      setError((await save(pins)) ?? null);
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="lock-form" noValidate onSubmit={(e) => { void submit(e); }}>
      {labels.map((label, i) => (
        <PinField key={label} label={label} value={pins[i]} autoFocus={i === 0}
          onChange={(v) => setPins((p) => p.map((x, j) => (j === i ? v : x)))} />
      ))}
      {error && <div className="error" role="alert">{error}</div>}
      <button type="submit" className="btn primary" disabled={busy}>{busy ? translate('Saving…') : translate('Save PIN')}</button>
    </form>
  );
}

/** The previous PIN, asked once when the account refused a PIN set on this computer. */
export function OldPinForm({ onCheck }: { onCheck: (pin: string) => Promise<string | null> }) {
  return <PinForm labels={[translate('Previous PIN')]} clearOnSave
    refuse={([pin]) => (isValidPin(pin) ? null : shapeText())} save={([pin]) => onCheck(pin)} />;
}

/** A new PIN typed twice; refused when it is the wrong shape, easy to guess, or not the same twice. */
export function NewPinForm({ onSave }: { onSave: (pin: string) => Promise<void> }) {
  const refuse = ([pin, again]: string[]) => {
    if (!isValidPin(pin)) return shapeText();
    if (isWeakPin(pin)) return translate('That PIN is too easy to guess. Pick another one.');
    return pin === again ? null : translate('The two PINs do not match.');
  };
  return <PinForm labels={[translateWith('New PIN ({0}–{1} digits)', PIN_MIN_DIGITS, PIN_MAX_DIGITS), translate('Enter it again')]}
    refuse={refuse} save={([pin]) => onSave(pin)} />;
}
