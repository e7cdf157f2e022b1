// The return of a booking that went out: what came back good, damaged or missing, the penalty the
// items ask for (quoted 400 ms after the last change), the damage recovery kept from the deposit,
// a late fee or damage charge for the bill, and the return note.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { currencySymbol, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { rupeesTrimmed } from '../desk/amounts';
import { preparePicture } from '../../print/picture/pictures';
import { addPhoto, getRental, recordReturn, rentalServices, returnQuote } from './api';
import { MAX_RETURN_PICTURES } from './Photos';
import { ChargeRows } from './ChargeRows';
import { failureText, Field } from './parts';
import { anyDamage, chargeBody, recoveryOf, returnProblem, type ChargeDraft, type Rental, type ReturnDraft } from './rentalRules';
import { toThousandths } from '../rules/stays';

export const QUOTE_AFTER_MS = 400;

export function RentalReturn({ id, open }: { id: string; open: (r: Partial<Route>) => void }) {
  const load = useLoad(() => getRental(id), [id]);
  const r = load.data;
  if (!r) return <div className="tk-desk">{load.error ? <div className="error" role="alert">{failureText(load.cause)}</div> : <div className="muted">…</div>}</div>;
  if (r.status !== 'OUT') {
    return (
      <div className="tk-desk">
        <div className="muted">{translate('Only a booking that went out can come back.')}</div>
        <div><button type="button" className="btn" onClick={() => open({ id })}>{translate('Cancel')}</button></div>
      </div>
    );
  }
  return <ReturnForm r={r} open={open} />;
}

function ReturnForm({ r, open }: { r: Rental; open: (r: Partial<Route>) => void }) {
  const [rows, setRows] = useState<ReturnDraft[]>(() => r.lines.map((l) => ({ back: l.quantity, damaged: '0', missing: '0' })));
  const [quote, setQuote] = useState<number | null>(null);
  const [recovery, setRecovery] = useState('');
  const [charges, setCharges] = useState<ChargeDraft[]>([]);
  const [note, setNote] = useState('');
  const [pictures, setPictures] = useState<string[]>([]);
  const [pictureError, setPictureError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const services = useLoad(() => rentalServices(), []);
  const held = r.depositHeldPaise ?? 0;
  const problems = r.lines.map((l, i) => returnProblem(l.quantity, rows[i]));
  const damaged = anyDamage(rows);
  const asked = JSON.stringify(rows);

  useEffect(() => {
    setQuote(null);
    if (!damaged) return undefined;
    let alive = true;
    const t = setTimeout(() => {
      returnQuote(r.id, rows).then((q) => { if (alive) setQuote(q); }, () => { if (alive) setQuote(null); });
    }, QUOTE_AFTER_MS);
    return () => { alive = false; clearTimeout(t); };
  }, [asked, damaged, r.id]); // eslint-disable-line react-hooks/exhaustive-deps

  const recoveryPaise = recoveryOf(recovery, held);
  const chargesOk = charges.every((c) => !!c.serviceItemId && (toThousandths(c.quantity) ?? 0) > 0 && (!c.amount.trim() || /^\d{1,9}(\.\d{1,2})?$/.test(c.amount.trim())));
  const ok = problems.every((p) => p === null) && chargesOk && recoveryPaise !== null;
  const put = (i: number, v: Partial<ReturnDraft>) => setRows((x) => x.map((q, j) => (j === i ? { ...q, ...v } : q)));

  const save = async () => {
    if (!ok || busy) return;
    setBusy(true);
    setError(null);
    try {
      const body: Record<string, unknown> = { lines: rows.map((q) => ({ back: q.back.trim(), damaged: q.damaged.trim(), missing: q.missing.trim() })) };
      if (note.trim()) body.note = note.trim();
      if (recoveryPaise && recoveryPaise > 0) body.damageRecoveryPaise = recoveryPaise;
      if (charges.length) body.extraLines = charges.map(chargeBody);
      await recordReturn(r.id, body);
      // Photos after the return, one by one; one that fails is skipped.
      for (const p of pictures) {
        try { await addPhoto(r.id, p); } catch { /* skipped */ }
      }
      open({ id: r.id });
    } catch (e) {
      const m = failureText(e);
      setError(m === translate('That did not work') ? translate('Could not record the return') : m);
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="tk-desk" data-return onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{translateWith('Return of {0}', r.number)}</h2>
        <button type="button" className="btn" onClick={() => open({ id: r.id })}>{translate('Cancel')}</button>
      </div>
      <OfflineNotice what={translate('Rental bookings')} />
      {error && <div className="error" role="alert">{error}</div>}

      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translate('What came back')}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>{translate('For each item: back in good order + damaged + missing must equal what went out.')}</div>
        {r.lines.map((l, i) => (
          <div key={i} className="tk-grid" style={{ marginBottom: 10 }} data-return-line={i}>
            <div className="tk-field"><b>{l.name || translate('Item')}</b><span className="muted">{translateWith('{0} out', l.quantity)}</span></div>
            <Field label={translate('Back')}><input aria-label={translate('Back')} inputMode="decimal" value={rows[i].back} onChange={(e) => put(i, { back: e.target.value })} /></Field>
            <Field label={translate('Damaged')}><input aria-label={translate('Damaged')} inputMode="decimal" value={rows[i].damaged} onChange={(e) => put(i, { damaged: e.target.value })} /></Field>
            <Field label={translate('Missing')}><input aria-label={translate('Missing')} inputMode="decimal" value={rows[i].missing} onChange={(e) => put(i, { missing: e.target.value })} /></Field>
            {problems[i] && <div className="error" style={{ gridColumn: '1 / -1' }}>{problems[i]}</div>}
          </div>
        ))}
        {quote !== null && quote > 0 && <div className="notice" data-quote>{translateWith('The items ask for a penalty of {0} for what is damaged or missing.', formatMoney(quote))}</div>}
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translateWith('Damage recovery from the deposit ({0})', currencySymbol())}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>{translateWith('Compensation for real damage, kept from the deposit. No GST on it. Deposit held: {0}.', formatMoney(held))}</div>
        <div className="row" style={{ gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
          <input name="damageRecovery" aria-label={translateWith('Damage recovery from the deposit ({0})', currencySymbol())} inputMode="decimal"
            value={recovery} onChange={(e) => setRecovery(e.target.value)} style={{ maxWidth: 200 }} />
          {quote !== null && quote > 0 && (
            <button type="button" className="btn link" onClick={() => setRecovery(rupeesTrimmed(Math.min(quote, held)))}>{translate('Use this amount')}</button>
          )}
        </div>
        {recoveryPaise === null && <div className="error" style={{ marginTop: 6 }}>{translate('Damage recovery cannot be more than the deposit held. Put the rest in a charge below.')}</div>}
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translate('Late fee or damage charge')}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 4px' }}>
          {translate('A fixed damage waiver or late fee in your agreement goes here and takes GST. Real damage recovered from the customer goes in the box above, with no GST.')}
        </div>
        {r.invoiceId ? <div className="muted">{translate('This booking already has a bill: add a charge on the bill instead.')}</div> : (
          <>
            <div className="muted" style={{ fontSize: 12.5, marginBottom: 10 }}>
              {translate('Optional. Pick a service (e.g. "Damage charge") and type the amount; it goes on the bill with GST from the engine.')}
            </div>
            <ChargeRows rows={charges} services={services.data ?? []} onChange={setCharges} />
          </>
        )}
      </div>

      <div className="card tk-card" data-return-photos>
        <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Photos of damage')}</div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginBottom: pictures.length ? 8 : 0 }}>
          {pictures.map((p, i) => <img key={i} src={p} alt={translate('Photo of damage')} style={{ width: 64, height: 64, objectFit: 'cover', borderRadius: 6 }} />)}
        </div>
        <label className="tk-field" style={{ maxWidth: 320 }}>
          <span className="field-label">{translate('Photo of damage')}</span>
          <input type="file" accept="image/*" capture="environment" disabled={pictures.length >= MAX_RETURN_PICTURES}
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = '';
              if (!file) return;
              preparePicture(file, 'none', 1000).then((url) => { setPictures((x) => (x.length < MAX_RETURN_PICTURES ? [...x, url] : x)); setPictureError(null); },
                (x) => setPictureError(failureText(x)));
            }} />
        </label>
        {pictureError && <div className="error" role="alert">{pictureError}</div>}
      </div>

      <div className="card tk-card">
        <Field label={translate('Return note')} wide>
          <textarea name="returnNote" maxLength={500} rows={2} placeholder={translate('e.g. One panel torn, two poles bent')} value={note}
            onChange={(e) => setNote(e.target.value)} style={{ width: '100%', boxSizing: 'border-box' }} />
        </Field>
      </div>
      <div><button type="submit" className="btn primary" disabled={!ok || busy}>{busy ? translate('Saving…') : translate('Save the return')}</button></div>
    </form>
  );
}
