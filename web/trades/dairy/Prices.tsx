// Milk prices: rupees a kilogram of fat and of SNF for cow and buffalo milk; a milk left at 0 is
// priced by the rate typed with each entry.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate, translateWith } from '../../i18n/translate';
import { currencySymbol } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { PRICE_KEYS, parsePrice, priceText, pricesBody, type DairySettings } from './dairyRules';
import { Field, GRID, errorText, type DeskProps } from './parts';

const LABELS: Readonly<Record<(typeof PRICE_KEYS)[number], string>> = {
  cowFatPaise: markText('Cow milk: {0} per kg of fat'), cowSnfPaise: markText('Cow milk: {0} per kg of SNF'),
  buffaloFatPaise: markText('Buffalo milk: {0} per kg of fat'), buffaloSnfPaise: markText('Buffalo milk: {0} per kg of SNF'),
};

type Texts = Record<(typeof PRICE_KEYS)[number], string>;

export function Prices({ onSignedOut }: DeskProps) {
  const load = useLoad(async () => (await tradeCalls.getDairySettings()) as DairySettings, [], onSignedOut);
  return <Loaded load={load}>{(s) => <PriceForm stored={s} />}</Loaded>;
}

function PriceForm({ stored }: { stored: DairySettings }) {
  const [texts, setTexts] = useState<Texts>(() => Object.fromEntries(PRICE_KEYS.map((k) => [k, priceText(stored[k] ?? 0)])) as Texts);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const body = pricesBody(texts);
  const save = async () => {
    if (!body || busy) return;
    setBusy(true); setErr(null); setDone(false);
    try { await tradeCalls.saveDairySettings(body); setDone(true); } catch (e) { setErr(errorText(e)); } finally { setBusy(false); }
  };
  return (
    <form className="card" style={{ padding: '14px 16px', borderRadius: 14 }} onSubmit={(e) => { e.preventDefault(); void save(); }}>
      {err && <div className="error" role="alert" style={{ marginBottom: 10 }}>{err}</div>}
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 12, maxWidth: 720 }}>{translate('Milk is priced by the kilogram of fat and of SNF in it. One litre of milk weighs about 1.03 kg. Leave a milk at 0 to type the rate for each entry yourself.')}</div>
      <div style={GRID}>
        {PRICE_KEYS.map((k) => {
          const bad = parsePrice(texts[k]) === null;
          return (
            <Field key={k} label={translateWith(LABELS[k], currencySymbol())} bad={bad} hint={bad ? translate('Rupees, up to 20,000 a kg') : undefined}>
              <input name={k} inputMode="decimal" value={texts[k]} aria-invalid={bad}
                onChange={(e) => { const v = e.target.value; setTexts((t) => ({ ...t, [k]: v })); setDone(false); }} />
            </Field>
          );
        })}
      </div>
      <div className="row" style={{ gap: 10, marginTop: 12, alignItems: 'center', flexWrap: 'wrap' }}>
        <button type="submit" className="btn primary" disabled={!body || busy}>{translate('Keep the prices')}</button>
        {done && <span role="status" className="muted">{translate('Prices kept. They apply to milk recorded from now on.')}</span>}
      </div>
    </form>
  );
}
