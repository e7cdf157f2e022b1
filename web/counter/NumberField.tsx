// Number fields of the counter: a text field with a number pad; on a touch screen the pad opens on
// focus in place of the system keyboard.
import { useRef, useState, useSyncExternalStore, type InputHTMLAttributes } from 'react';
import { translate } from '../i18n/translate';

const COARSE = '(pointer: coarse)';

let query: MediaQueryList | null | undefined;

function coarseQuery(): MediaQueryList | null {
  if (query === undefined) query = typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(COARSE) : null;
  return query;
}

function subscribeCoarse(cb: () => void): () => void {
  const m = coarseQuery();
  m?.addEventListener?.('change', cb);
  return () => m?.removeEventListener?.('change', cb);
}

export function isCoarse(): boolean {
  return coarseQuery()?.matches === true;
}

/** The text after pressing a pad key: a second "." is ignored. */
export function padPress(text: string, key: string): string {
  if (key === '⌫') return text.slice(0, -1);
  if (key === '.' && text.includes('.')) return text;
  return text + key;
}

export const PAD_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '0', '⌫'];

export function NumberField({ value, onChange, label, ...rest }: { value: string; onChange: (v: string) => void; label: string }
  & Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'>) {
  const coarse = useSyncExternalStore(subscribeCoarse, isCoarse, () => false);
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLSpanElement>(null);
  return (
    <span className="pos-num" ref={box}
      onBlur={(e) => { if (!box.current?.contains(e.relatedTarget as Node | null)) setOpen(false); }}>
      <input {...rest} aria-label={label} value={value} inputMode={coarse ? 'none' : 'decimal'}
        onFocus={(e) => { if (coarse) setOpen(true); rest.onFocus?.(e); }}
        onChange={(e) => onChange(e.target.value)} />
      {!coarse && (
        <button type="button" className="pos-num-btn" aria-label={translate('Number pad')} aria-expanded={open}
          onClick={() => setOpen(!open)}>▦</button>
      )}
      {open && (
        <span className="pos-pad" role="group" aria-label={translate('Number pad')}>
          {PAD_KEYS.map((k) => (
            <button key={k} type="button" className="btn" aria-label={k === '⌫' ? translate('Delete a digit') : undefined}
              onMouseDown={(e) => e.preventDefault()} onClick={() => onChange(padPress(value, k))}>{k}</button>
          ))}
        </span>
      )}
    </span>
  );
}
