// The unit form, new or on a unit: project, block, number, floor, kind, area, rate and the amount
// in the agreement, RERA number, the site's state, notes, and the affordable-housing claim for a
// flat or a house. A saved unit opens its screen; a save the offline keep queued goes back to the list.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { createUnit, getUnit, updateUnit } from './api';
import { failureText, Field } from './parts';
import {
  canClaimAffordable, newUnitDraft, UNIT_KINDS, unitBody, unitDraftOf, unitSaveable, type RealtyUnit, type UnitDraft, type UnitKind,
} from './realtyRules';

export function UnitForm({ id, open }: { id: string | null; open: (r: Partial<Route>) => void }) {
  const unit = useLoad(() => (id ? getUnit(id) : Promise.resolve(null)), [id]);
  if (id && !unit.data) {
    return <div className="tk-desk">{unit.error ? <div className="error" role="alert">{failureText(unit.cause)}</div> : <div className="muted">…</div>}</div>;
  }
  return <FormBody unit={unit.data ?? null} open={open} />;
}

function FormBody({ unit, open }: { unit: RealtyUnit | null; open: (r: Partial<Route>) => void }) {
  const [d, setD] = useState<UnitDraft>(() => (unit ? unitDraftOf(unit) : newUnitDraft()));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const put = <K extends keyof UnitDraft>(k: K, v: UnitDraft[K]) => setD((x) => ({ ...x, [k]: v }));
  const saveable = unitSaveable(d);
  const claims = canClaimAffordable(d.kind);
  const cur = currencySymbol();

  const save = async () => {
    if (!saveable || busy) return;
    setBusy(true);
    setError(null);
    try {
      const body = unitBody(d);
      const made = unit ? await updateUnit(unit.id, body) : await createUnit(body, key.current);
      if (!unit && (isQueuedPlaceholder(made) || !made?.id || made.id === 'queued')) open({});
      else open({ id: unit?.id ?? made?.id });
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };

  const text = (k: keyof UnitDraft, label: string, most: number, extra: Record<string, unknown> = {}) => (
    <Field label={label}>
      <input name={k} maxLength={most} value={String(d[k])} onChange={(e) => put(k, e.target.value as never)} {...extra} />
    </Field>
  );

  return (
    <form className="tk-desk" data-unit-form onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{unit ? translate('Change the unit') : translate('New unit')}</h2>
        <button type="button" className="btn" onClick={() => open(unit ? { id: unit.id } : {})}>{translate('Cancel')}</button>
      </div>
      <OfflineNotice what={translate('Units')} />
      {error && <div className="error" role="alert">{error}</div>}
      <div className="card tk-card">
        <div className="tk-grid">
          {text('projectName', translate('Project'), 80, { placeholder: translate('e.g. Sunrise Heights'), required: true })}
          {text('block', translate('Block / wing'), 30)}
          {text('unitNo', translate('Unit no.'), 20, { required: true })}
          {text('floor', translate('Floor'), 10)}
          <Field label={translate('Kind of unit')}>
            <select name="kind" value={d.kind} onChange={(e) => put('kind', e.target.value as UnitKind)}>
              {UNIT_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.word)}</option>)}
            </select>
          </Field>
          {text('area', translate('Carpet area (sq ft)'), 10, { inputMode: 'decimal' })}
          {text('rate', translateWith('Rate per sq ft ({0})', cur), 20, { inputMode: 'decimal' })}
          {text('amount', translateWith('Amount in the agreement ({0})', cur), 20, { inputMode: 'decimal', required: true })}
          {text('reraNo', translate('RERA registration no.'), 40)}
          <Field label={translate('State code of the site (if not your state)')}>
            <input name="siteStateCode" inputMode="numeric" maxLength={2} value={d.siteStateCode}
              onChange={(e) => put('siteStateCode', e.target.value.replace(/\D/g, '').slice(0, 2))} />
          </Field>
          <Field label={translate('Notes')} wide>
            <textarea name="notes" maxLength={300} rows={2} value={d.notes} onChange={(e) => put('notes', e.target.value)} />
          </Field>
        </div>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 10 }}>
          {translate('The amount is everything the agreement charges for the unit: price, parking, club and maintenance deposit. GST is not included. The buyer\'s TDS is worked out on it.')}
        </div>
        {claims && (
          <div style={{ marginTop: 12, display: 'grid', gap: 8 }} data-affordable>
            <label className="row" style={{ gap: 8, alignItems: 'center' }}>
              <input type="checkbox" name="affordable" checked={d.affordable} onChange={(e) => put('affordable', e.target.checked)} />
              <span>{translate('Affordable housing (GST 1% instead of 5%)')}</span>
            </label>
            {d.affordable && (
              <>
                <label className="row" style={{ gap: 8, alignItems: 'center' }}>
                  <input type="checkbox" name="metro" checked={d.metro} onChange={(e) => put('metro', e.target.checked)} />
                  <span>{translate('The project is in a metropolitan city (limit 90 sq m of carpet area, not 60)')}</span>
                </label>
                <div className="muted" style={{ fontSize: 12.5 }}>
                  {translate('Affordable housing means a carpet area up to 60 sq m (90 sq m in a metropolitan city) and an amount up to Rs 45 lakh. If this unit does not qualify, only the owner or an admin can go on, with a reason, and the CA is told.')}
                </div>
                <Field label={translate('Reason (only if the unit does not qualify)')}>
                  <input name="affordableReason" maxLength={160} value={d.affordableReason} onChange={(e) => put('affordableReason', e.target.value)} />
                </Field>
              </>
            )}
          </div>
        )}
      </div>
      <div className="row" style={{ gap: 8 }}>
        <button type="submit" className="btn primary" disabled={!saveable || busy}>{translate('Save the unit')}</button>
      </div>
    </form>
  );
}
