// The milk collection tab: the day's totals, the form that records a pouring with the cloud's quote
// while it is typed, and the day's entries with their voids.
import { useEffect, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import { currencySymbol, formatMoney, istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import {
  MILK_TYPES, SHIFTS, defaultShift, litresText, milkBody, milkNumbers, parseLitres, parseTenths, rateShown, tenthsText, wordOf,
  type DairyDayTotal, type MilkEntry, type MilkQuote, type MilkShift, type MilkType,
} from './dairyRules';
import { FarmerField, Field, GRID, askVoidReason, errorText, farmerIdOf, type DeskProps, type Farmer } from './parts';

/** The cloud's quote for the typed milk; an answer to an older change is dropped, a failure ignored. */
function useQuote(milkType: MilkType, litres: string, fat: string, snf: string, online: boolean): MilkQuote | null {
  const [quote, setQuote] = useState<MilkQuote | null>(null);
  const asked = useRef(0);
  useEffect(() => {
    const seq = ++asked.current;
    setQuote(null);
    const n = milkNumbers({ litres, fat, snf });
    if (!n || !online) return;
    tradeCalls.getDairyQuote<MilkQuote>({ milkType, ...n })
      .then((q) => { if (seq === asked.current) setQuote(q); })
      .catch(() => undefined);
  }, [milkType, litres, fat, snf, online]);
  return quote;
}

export function Collect({ onSignedOut }: DeskProps) {
  const today = istDay();
  const online = useOnline();
  const [day, setDay] = useState(today);
  const [shift, setShift] = useState<MilkShift>(() => defaultShift());
  const [milkType, setMilkType] = useState<MilkType>('COW');
  const [farmer, setFarmer] = useState<Farmer | null>(null);
  const [litres, setLitres] = useState('');
  const [fat, setFat] = useState('');
  const [snf, setSnf] = useState('');
  const [rate, setRate] = useState('');
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const quote = useQuote(milkType, litres, fat, snf, online);
  const dayOk = /^\d{4}-\d{2}-\d{2}$/.test(day) && day <= today;
  const totals = useLoad(async () => (dayOk ? ((await tradeCalls.getDairyDay({ date: day })) as { total: DairyDayTotal }).total : null), [day, dayOk], onSignedOut);
  const list = useLoad(async () => (dayOk ? itemsOf<MilkEntry>(await tradeCalls.listDairyCollections({ date: day, status: 'all' })) : []), [day, dayOk], onSignedOut);
  const reload = () => { totals.reload(); list.reload(); };

  const form = { farmerId: farmer?.id ?? null, day, shift, milkType, litres, fat, snf, rate, note };
  const body = dayOk ? milkBody(form, quote, online) : null;
  const showRate = rateShown(quote, online);
  const bad = (text: string, ok: boolean) => text.trim() !== '' && !ok;
  const n = { litres: parseLitres(litres) !== null, fat: parseTenths(fat) !== null, snf: parseTenths(snf) !== null };

  const keep = async () => {
    if (!body || busy || !farmer) return;
    setBusy(true); setErr(null);
    try {
      await tradeCalls.createDairyCollection({ ...body, farmerContactId: await farmerIdOf(farmer) });
      setFarmer(null); setLitres(''); setFat(''); setSnf(''); setRate(''); setNote('');
      reload();
    } catch (e) { setErr(errorText(e)); } finally { setBusy(false); }
  };
  const voidEntry = async (id: string) => {
    const reason = askVoidReason();
    if (!reason) return;
    setErr(null);
    try { await tradeCalls.voidDairyCollection(id, { reason }); reload(); } catch (e) { setErr(errorText(e)); }
  };

  return (
    <div>
      {err && <div className="error" role="alert" style={{ marginBottom: 10 }}>{err}</div>}
      <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
        <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <Field label={translate('Date')}><input type="date" name="day" value={day} max={today} onChange={(e) => setDay(e.target.value)} /></Field>
          <Field label={translate('Shift')}>
            <select name="shift" value={shift} onChange={(e) => setShift(e.target.value as MilkShift)}>{SHIFTS.map((s) => <option key={s.key} value={s.key}>{translate(s.word)}</option>)}</select>
          </Field>
          {totals.data && (
            <div className="row dairy-totals" style={{ gap: 18, flexWrap: 'wrap', marginLeft: 'auto' }} data-testid="dairy-totals">
              {([
                [markText('Farmers'), String(totals.data.farmers)], [markText('Litres'), litresText(totals.data.litresMl)],
                [markText('Average fat %'), totals.data.avgFatTenths === null ? '' : tenthsText(totals.data.avgFatTenths)],
                [markText('Average SNF %'), totals.data.avgSnfTenths === null ? '' : tenthsText(totals.data.avgSnfTenths)],
                [markText('Milk value'), formatMoney(totals.data.amountPaise)],
              ] as const).map(([k, v]) => (
                <div key={k}><div className="muted" style={{ fontSize: 11.5 }}>{translate(k)}</div><div style={{ fontWeight: 600 }}>{v || '\u00a0'}</div></div>
              ))}
            </div>
          )}
        </div>
      </div>

      <form className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }} onSubmit={(e) => { e.preventDefault(); void keep(); }}>
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Record milk')}</div>
        <div style={GRID}>
          <div style={{ gridColumn: '1 / -1' }}><FarmerField value={farmer} onPick={setFarmer} /></div>
          <Field label={translate('Milk')}>
            <select name="milkType" value={milkType} onChange={(e) => setMilkType(e.target.value as MilkType)}>{MILK_TYPES.map((m) => <option key={m.key} value={m.key}>{translate(m.word)}</option>)}</select>
          </Field>
          <Field label={translate('Litres')} bad={bad(litres, n.litres)} hint={bad(litres, n.litres) ? translate('0.001 to 2000 litres, up to 3 decimals') : undefined}>
            <input name="litres" inputMode="decimal" value={litres} onChange={(e) => setLitres(e.target.value)} aria-invalid={bad(litres, n.litres)} /></Field>
          <Field label={translate('Fat %')} bad={bad(fat, n.fat)} hint={bad(fat, n.fat) ? translate('0.1 to 15.0, one decimal') : undefined}>
            <input name="fat" inputMode="decimal" value={fat} onChange={(e) => setFat(e.target.value)} aria-invalid={bad(fat, n.fat)} /></Field>
          <Field label={translate('SNF %')} bad={bad(snf, n.snf)} hint={bad(snf, n.snf) ? translate('0.1 to 15.0, one decimal') : undefined}>
            <input name="snf" inputMode="decimal" value={snf} onChange={(e) => setSnf(e.target.value)} aria-invalid={bad(snf, n.snf)} /></Field>
          {showRate && (
            <Field label={translateWith('Rate per litre ({0})', currencySymbol())}>
              <input name="rate" inputMode="decimal" value={rate} onChange={(e) => setRate(e.target.value)} /></Field>
          )}
          <Field label={translate('Note')}><input name="note" maxLength={120} value={note} onChange={(e) => setNote(e.target.value)} /></Field>
        </div>
        <div style={{ marginTop: 10, fontSize: 13 }} data-testid="milk-quote">
          {!online ? <span className="muted">{translate('The rate and amount are worked out once you are back online.')}</span>
            : quote?.priced ? <span><b>{formatMoney(quote.ratePaise)}</b> {translate('a litre')}{' · '}<b>{formatMoney(quote.amountPaise)}</b></span>
              : quote ? <span className="muted">{translate('No price list is set for this milk. Set it in Milk prices, or type the rate per litre.')}</span> : null}
        </div>
        <div className="row" style={{ marginTop: 12 }}>
          <button type="submit" className="btn primary" disabled={!body || busy}>{translate('Keep this milk')}</button>
        </div>
      </form>

      <Loaded load={list}>{(rows) => (rows.length === 0
        ? <EmptyState glyph="🥛" title={translate('No milk recorded on this day')} body={translate('Record the litres, fat and SNF of each farmer as the milk comes in.')}
          example={translate('e.g. 12.5 litres, fat 4.5, SNF 8.5')} />
        : (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table dairy-entries">
              <thead><tr>
                {[markText('Shift'), markText('Farmer'), markText('Milk')].map((h) => <th key={h}>{translate(h)}</th>)}
                {[markText('Litres'), markText('Fat %'), markText('SNF %'), markText('Rate per litre')].map((h) => <th key={h} className="num">{translate(h)}</th>)}
                <th className="num">{translateWith('Amount ({0})', currencySymbol())}</th><th />
              </tr></thead>
              <tbody>{rows.map((e) => (
                <tr key={e.id} data-entry={e.id}>
                  <td>{translate(wordOf(SHIFTS, e.shift))}</td><td>{e.farmerName ?? '—'}</td><td>{translate(wordOf(MILK_TYPES, e.milkType))}</td>
                  <td className="num">{litresText(e.litresMl)}</td><td className="num">{tenthsText(e.fatTenths)}</td><td className="num">{tenthsText(e.snfTenths)}</td>
                  <td className="num">{formatMoney(e.ratePaise)}</td><td className="num">{formatMoney(e.amountPaise)}</td>
                  <td>{!e.cycleId && <button type="button" className="btn link" onClick={() => void voidEntry(e.id)}>{translate('Void')}</button>}</td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        ))}</Loaded>
    </div>
  );
}
