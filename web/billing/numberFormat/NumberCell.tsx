// The invoice number cell of the editor: the series' next number, read from the cloud, and a click
// on it opens the number format editor in a pop-over; a save reads the numbering again.
import { useCallback, useEffect, useRef, useState } from 'react';
import { getJson } from '../../cloud/endpoints/request';
import { translate } from '../../i18n/translate';
import { invoiceSeriesOf } from './format';
import { NumberingEditor } from './NumberingEditor';

export type InvoiceNumbering = NonNullable<ReturnType<typeof invoiceSeriesOf>>;

/** The invoice series the cloud reports as next, read while online and again on `reload`. */
export function useInvoiceNumbering(enabled: boolean): { numbering: InvoiceNumbering | null; reload: () => void } {
  const [numbering, setNumbering] = useState<InvoiceNumbering | null>(null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    getJson<unknown>('/numbering-series').then((r) => { if (live) setNumbering(invoiceSeriesOf(r)); }, () => undefined);
    return () => { live = false; };
  }, [enabled, round]);
  return { numbering, reload: useCallback(() => setRound((n) => n + 1), []) };
}

export function InvoiceNumberCell({ value, numbering, onSaved }: { value: string | null; numbering: InvoiceNumbering | null; onSaved: () => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  // A mouse press outside the pop-over and its cell closes it.
  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => { if (box.current && !box.current.contains(e.target as Node) && !(e.target as Element).closest?.('[role="dialog"]')) setOpen(false); };
    document.addEventListener('mousedown', away);
    return () => document.removeEventListener('mousedown', away);
  }, [open]);
  const title = value ? translate('The next number, given when the bill is issued. Click to choose how your numbers look.') : translate('Given when you save');
  return (
    <div ref={box} className="nf-anchor" style={{ position: 'relative' }}>
      <button type="button" className="inv-no doc-no btn link" title={title} aria-label={translate('Invoice number, allocated at issue')}
        disabled={!numbering} onClick={() => setOpen((o) => !o)}>{value ?? translate('On save')}</button>
      {open && numbering && (
        <div className="card nf-pop" style={{ position: 'absolute', zIndex: 30, top: '100%', left: 0, width: 460, maxWidth: '92vw', padding: 14, boxShadow: '0 8px 24px rgba(0,0,0,0.18)' }}>
          <NumberingEditor series={numbering.series} maxLength={numbering.maxLength} highWaterMark={numbering.highWaterMark}
            onCancel={() => setOpen(false)} onSaved={() => { setOpen(false); onSaved(); }} />
        </div>
      )}
    </div>
  );
}
