// Under a chemist's bill line: its schedule, the refill it is due for, and the other items of the
// same salt in stock (read from the cloud while online), one of which can take the line's place.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { getJson, p } from '../../cloud/endpoints/request';
import { isScheduled, priceGap } from './medicineRules';

export const REFILL_DAYS = [7, 15, 30, 60] as const;

export interface Substitute { id: string; name: string; priceDifferencePaise?: number | null; quantityOnHand?: string | number | null; sellingPricePaise?: number | null }

/** One substitute as the line lists it: name, how much cheaper or dearer, the stock, the price. */
export function substituteText(s: Substitute): string {
  const gap = priceGap(s.priceDifferencePaise);
  const parts = [s.name];
  if (gap?.kind === 'cheaper') parts.push(translateWith('{0} cheaper', formatMoney(gap.paise)));
  if (gap?.kind === 'dearer') parts.push(translateWith('{0} more', formatMoney(gap.paise)));
  if (s.quantityOnHand !== null && s.quantityOnHand !== undefined) parts.push(translateWith('{0} in stock', s.quantityOnHand));
  if (typeof s.sellingPricePaise === 'number') parts.push(formatMoney(s.sellingPricePaise));
  return parts.join(' · ');
}

function SameSalt({ productId, short, onPick, online }: { productId: string; short: boolean; onPick: (s: Substitute) => void; online: boolean }) {
  const [open, setOpen] = useState(false);
  const [list, setList] = useState<Substitute[] | null | 'failed'>(null);
  useEffect(() => {
    if (!open || !online) return;
    const ask = new AbortController();
    setList(null);
    getJson<{ items?: Substitute[] }>(p`/pharmacy/substitutes/${productId}`, { signal: ask.signal })
      .then((r) => { if (!ask.signal.aborted) setList(Array.isArray(r?.items) ? r.items : []); }, () => { if (!ask.signal.aborted) setList('failed'); });
    return () => ask.abort();
  }, [open, online, productId]);
  if (!online) return <span className="muted">{translate('Same salt needs the internet')}</span>;
  return (
    <span>
      <button type="button" className={`btn link${short ? ' g-warn' : ''}`} aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {short ? translate('Out of stock — same salt') : translate('Same salt')}
      </button>
      {open && (
        <span className="row" role="group" aria-label={translate('Same salt')} style={{ flexWrap: 'wrap', gap: 4 }}>
          {list === null ? <span className="muted">{translate('Reading…')}</span>
            : list === 'failed' ? null
              : list.length === 0 ? <span className="muted">{translate('No other item with this salt is in stock.')}</span>
                : list.map((s) => (
                  <button key={s.id} type="button" className="btn" onClick={() => { setOpen(false); onPick(s); }}>{substituteText(s)}</button>
                ))}
        </span>
      )}
    </span>
  );
}

export function PharmacyRowExtras({ productId, schedule, salt, refill, onRefill, short, online, onSubstitute }: {
  productId: string; schedule?: string | null; salt?: string | null; refill: number | undefined; onRefill: (days: number | undefined) => void;
  short: boolean; online: boolean; onSubstitute: (s: Substitute) => void;
}) {
  return (
    <>
      {isScheduled(schedule) && <span className="g-warn">{translateWith('Schedule {0}', schedule)}</span>}
      <label className="row" style={{ gap: 6 }}>
        <span>{translate('Refill in')}</span>
        <select aria-label={translate('Refill in')} value={refill ?? ''} onChange={(e) => onRefill(e.target.value ? Number(e.target.value) : undefined)}>
          <option value="">{translate('No refill')}</option>
          {REFILL_DAYS.map((d) => <option key={d} value={d}>{translateWith('Refill {0} days', d)}</option>)}
        </select>
      </label>
      {salt?.trim() && <SameSalt productId={productId} short={short} online={online} onPick={onSubstitute} />}
    </>
  );
}
