// A new storage lot or a change to one: the depositor (picked for a new lot, fixed after), the goods
// and their kind, the season, the rent per bag and the loan terms.
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { istDayOf } from '../../billing/day';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { createLot, getLot, updateLot } from './api';
import { failureText, Field } from './parts';
import { blankLot, draftOfLot, GOODS_KINDS, lotBody, lotSaveable, type GoodsKind, type LotDraft } from './lotRules';

export function LotForm({ id, open }: { id: string | null; open: (r: Partial<Route>) => void }) {
  const load = useLoad(() => (id ? getLot(id) : Promise.resolve(null)), [id]);
  const lot = load.data ?? null;
  const [d, setD] = useState<LotDraft>(() => blankLot(istDayOf()));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  useEffect(() => { if (lot) setD(draftOfLot(lot)); }, [lot]);
  const put = <K extends keyof LotDraft>(k: K, v: LotDraft[K]) => setD((x) => ({ ...x, [k]: v }));
  const cur = currencySymbol();
  const saveable = lotSaveable(d);

  const save = async () => {
    if (!saveable || busy) return;
    setBusy(true);
    setError(null);
    try {
      const made = lot ? await updateLot(lot.id, lotBody(d)) : await createLot(lotBody(d), key.current);
      if (!lot && (isQueuedPlaceholder(made) || !made?.id || made.id === 'queued')) open({});
      else open({ id: lot?.id ?? made?.id });
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };

  if (id && !lot) {
    return (
      <div className="tk-desk">
        <h2 style={{ margin: 0 }}>{translate('Change the lot')}</h2>
        {load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="muted">…</div>}
      </div>
    );
  }
  return (
    <form className="tk-desk" data-lot-form onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{lot ? translate('Change the lot') : translate('New storage lot')}</h2>
        <button type="button" className="btn" onClick={() => open(lot ? { id: lot.id } : {})}>{translate('Cancel')}</button>
      </div>
      <OfflineNotice what={translate('Storage lots')} />
      <div className="card tk-card">
        <div style={{ maxWidth: 520, marginBottom: 12 }}>
          {lot ? (
            <div><div className="muted" style={{ fontSize: 12.5 }}>{translate('Depositor (a customer)')}</div><div style={{ fontWeight: 600 }}>{lot.depositorName}</div></div>
          ) : (
            <DocPartyPicker value={d.depositor} inputId="warehouse-depositor" label={translate('Depositor (a customer)')}
              onChange={(p) => put('depositor', p ? { id: p.id, name: p.name } : null)} />
          )}
        </div>
        <div className="tk-grid">
          <Field label={translate('Goods')}>
            <input name="commodity" maxLength={80} required placeholder={translate('e.g. Potatoes')} value={d.commodity} onChange={(e) => put('commodity', e.target.value)} />
          </Field>
          <Field label={translate('What kind of goods')}>
            <select name="goodsKind" value={d.goodsKind} onChange={(e) => put('goodsKind', e.target.value as GoodsKind)}>
              {GOODS_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.word)}</option>)}
            </select>
          </Field>
          <Field label={translate('Season')}>
            <input name="season" maxLength={20} required value={d.season} onChange={(e) => put('season', e.target.value)} />
          </Field>
          <Field label={translateWith('Rent per bag for the season ({0})', cur)}>
            <input name="rate" inputMode="decimal" required value={d.rate} onChange={(e) => put('rate', e.target.value)} />
          </Field>
          <Field label={translate('Chamber or place')}>
            <input name="chamber" maxLength={30} value={d.chamber} onChange={(e) => put('chamber', e.target.value)} />
          </Field>
          <Field label={translateWith('Most you lend per bag ({0})', cur)}>
            <input name="loanPerBag" inputMode="decimal" value={d.loanPerBag} onChange={(e) => put('loanPerBag', e.target.value)} />
          </Field>
          <Field label={translate('Interest on a loan (% a year)')}>
            <input name="interest" inputMode="decimal" value={d.interest} onChange={(e) => put('interest', e.target.value)} />
          </Field>
          <Field label={translate('Notes')} wide>
            <textarea name="notes" maxLength={300} rows={2} value={d.notes} onChange={(e) => put('notes', e.target.value)} style={{ width: '100%', boxSizing: 'border-box' }} />
          </Field>
        </div>
        {d.goodsKind === 'OTHER' && <div className="notice" style={{ marginTop: 10 }} data-gst-review>{translate('Storage of these goods is taxed. Check the rate with your CA.')}</div>}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ gap: 12 }}>
        <button type="submit" className="btn primary" disabled={!saveable || busy}>{busy ? translate('Saving…') : translate('Save the lot')}</button>
      </div>
    </form>
  );
}
