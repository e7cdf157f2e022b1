// The rows of loading, transport, labour or damage charges: a service, a quantity, an amount and why.
import { translate, translateWith } from '../../i18n/translate';
import { currencySymbol } from '../../shell/format';
import { Field } from './parts';
import { blankCharge, type ChargeDraft, type Service } from './rentalRules';

export function ChargeRows({ rows, services, onChange }: { rows: ChargeDraft[]; services: readonly Service[]; onChange: (rows: ChargeDraft[]) => void }) {
  const put = (i: number, v: Partial<ChargeDraft>) => onChange(rows.map((r, j) => (j === i ? { ...r, ...v } : r)));
  return (
    <div data-charges>
      {rows.map((r, i) => (
        <div key={i} className="tk-grid" style={{ marginBottom: 8 }}>
          <Field label={translate('Charge')}>
            <select value={r.serviceItemId} onChange={(e) => put(i, { serviceItemId: e.target.value })}>
              <option value="">{translate('Pick a service')}</option>
              {services.map((s) => <option key={s.id} value={s.id}>{s.name}</option>)}
            </select>
          </Field>
          <Field label={translate('Quantity')}><input inputMode="decimal" value={r.quantity} onChange={(e) => put(i, { quantity: e.target.value })} /></Field>
          <Field label={translateWith('Amount ({0})', currencySymbol())}><input inputMode="decimal" value={r.amount} onChange={(e) => put(i, { amount: e.target.value })} /></Field>
          <Field label={translate('Why')}>
            <input maxLength={300} placeholder={translate('Why (e.g. one panel torn)')} value={r.description} onChange={(e) => put(i, { description: e.target.value })} />
          </Field>
          <div className="tk-field"><button type="button" className="btn link" onClick={() => onChange(rows.filter((_, j) => j !== i))}>{translate('Remove')}</button></div>
        </div>
      ))}
      <button type="button" className="btn" onClick={() => onChange([...rows, blankCharge()])}>{translate('+ Add a charge')}</button>
    </div>
  );
}
