// Matching what a card machine company or UPI provider paid the bank against the card or UPI
// payments of a range of days; the difference is the machine charge. Everything here asks the cloud.
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { plural, translate } from '../../i18n/translate';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { dateText, formatMoney, istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { parseRupeesOrZero } from '../bill';
import {
  chargeText, daysText, matchMessage, MODE_LABEL, NEED_AMOUNT, paymentLabel, SETTLEMENT_MODES,
  type MatchedSettlement, type MatchResult, type SettlementMode, type SettlementPreview,
} from './settlementsView';
import './settlements.css';

const failed = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not do that. Try again.'));

type PreviewState = { state: 'loading' } | { state: 'shown'; data: SettlementPreview } | { state: 'hidden' };

export function SettlementsPanel({ onClose }: { onClose: () => void }) {
  const online = useOnline();
  const today = istDay();
  const [mode, setMode] = useState<SettlementMode>('CARD');
  const [from, setFrom] = useState(today);
  const [to, setTo] = useState(today);
  const [preview, setPreview] = useState<PreviewState>({ state: 'loading' });
  const [matched, setMatched] = useState<MatchedSettlement[] | null>(null);
  const [amount, setAmount] = useState('');
  const [reference, setReference] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [undoing, setUndoing] = useState<string | null>(null);
  // Only the newest preview asked lands: the clerk may change the days faster than the cloud answers.
  const asked = useRef(0);

  const readPreview = useCallback(async () => {
    const n = ++asked.current;
    setPreview({ state: 'loading' });
    try {
      const data = (await tradeCalls.getRestaurantSettlementsPreview({ mode, from, to })) as SettlementPreview;
      if (n === asked.current) setPreview({ state: 'shown', data: { ...data, payments: data?.payments ?? [] } });
    } catch (e) {
      if (n !== asked.current) return;
      setPreview({ state: 'hidden' });
      setError(failed(e));
    }
  }, [mode, from, to]);

  const readMatched = useCallback(async () => {
    try {
      const data = (await tradeCalls.listRestaurantSettlements()) as { items?: MatchedSettlement[] } | null;
      setMatched(data?.items ?? []);
    } catch (e) {
      setError(failed(e));
    }
  }, []);

  useEffect(() => { if (online) void readPreview(); }, [online, readPreview]);
  useEffect(() => { if (online) void readMatched(); }, [online, readMatched]);

  // A day is never later than today; clearing the field keeps the day it had.
  const pickDay = (set: (d: string) => void) => (value: string) => { if (value) set(value > today ? today : value); };

  async function match(e: FormEvent) {
    e.preventDefault();
    if (busy || amount === '') return;
    setError(null);
    setMessage(null);
    const paise = parseRupeesOrZero(amount);
    if (paise === null || paise === 0) {
      setError(translate(NEED_AMOUNT));
      return;
    }
    setBusy(true);
    try {
      const ref = reference.trim();
      const result = (await tradeCalls.createRestaurantSettlement({ mode, from, to, receivedPaise: paise, ...(ref ? { reference: ref } : {}) })) as MatchResult;
      setMessage(matchMessage(result));
      setAmount('');
      setReference('');
      await Promise.all([readMatched(), readPreview()]);
    } catch (err) {
      setError(failed(err));
    } finally {
      setBusy(false);
    }
  }

  async function undo(id: string) {
    setBusy(true);
    setError(null);
    setMessage(null);
    try {
      await tradeCalls.deleteRestaurantSettlement(id);
      setUndoing(null);
      await Promise.all([readMatched(), readPreview()]);
    } catch (err) {
      setError(failed(err));
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="card floor-panel settle-panel" aria-label={translate('Card and UPI settlements')}>
      <div className="between">
        <h2 className="settle-title">{translate('Card and UPI settlements')}</h2>
        <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
      </div>
      <div className="muted">
        {translate('The machine company pays the bank one amount for many bills, with its charge already taken out. Pick the days, type what the bank was paid, and the bills are matched. The difference is the machine charge. Nothing is posted to your books.')}
      </div>
      {!online ? (
        <div className="notice" role="status">{translate('Matching a settlement needs the internet.')}</div>
      ) : (
        <>
          {error && <div className="error" role="alert">{error}</div>}
          {message && <div className="notice" role="status">{message}</div>}
          <div className="floor-form">
            <label className="field">
              <span className="field-label">{translate('Paid by')}</span>
              <select value={mode} onChange={(e) => setMode(e.target.value as SettlementMode)}>
                {SETTLEMENT_MODES.map((m) => <option key={m} value={m}>{translate(MODE_LABEL[m])}</option>)}
              </select>
            </label>
            <label className="field">
              <span className="field-label">{translate('First day of the sales')}</span>
              <input type="date" value={from} max={today} onChange={(e) => pickDay(setFrom)(e.target.value)} />
            </label>
            <label className="field">
              <span className="field-label">{translate('Last day of the sales')}</span>
              <input type="date" value={to} max={today} onChange={(e) => pickDay(setTo)(e.target.value)} />
            </label>
          </div>

          {preview.state === 'loading' && <SkeletonRows count={2} />}
          {preview.state === 'shown' && (preview.data.count === 0 ? (
            <div className="muted">{translate('No unmatched payments of this kind in these days.')}</div>
          ) : (
            <div className="settle-preview">
              <div className="between">
                <strong>{plural('{0} payment in these days', '{0} payments in these days', preview.data.count)}</strong>
                <strong>{formatMoney(preview.data.expectedPaise)}</strong>
              </div>
              <ul className="settle-payments" aria-label={translate('Payments to match')}>
                {preview.data.payments.map((p) => (
                  <li key={p.id} className="between"><span>{paymentLabel(p)}</span><span>{formatMoney(p.amountPaise)}</span></li>
                ))}
              </ul>
            </div>
          ))}

          <form className="floor-form" onSubmit={(e) => { void match(e); }} aria-label={translate('Match')}>
            <label className="field">
              <span className="field-label">{translate('Amount the bank was paid')}</span>
              <input inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
            </label>
            <label className="field">
              <span className="field-label">{translate('Bank line or settlement id (optional)')}</span>
              <input value={reference} maxLength={120} onChange={(e) => setReference(e.target.value)} />
            </label>
            <div className="field">
              <button type="submit" className="btn primary" disabled={busy || amount === ''}>{translate('Match')}</button>
            </div>
          </form>

          <h3 className="settle-title">{translate('Matched so far')}</h3>
          {matched === null ? <SkeletonRows count={2} /> : matched.length === 0 ? (
            <div className="muted">{translate('Nothing matched yet.')}</div>
          ) : (
            <div className="settle-table-wrap">
              <table className="settle-table">
                <thead>
                  <tr>
                    <th>{translate('Days')}</th><th>{translate('Paid by')}</th><th>{translate('Bills')}</th>
                    <th>{translate('Bank paid')}</th><th>{translate('Machine charge')}</th><th />
                  </tr>
                </thead>
                <tbody>
                  {matched.map((s) => (
                    <tr key={s.id}>
                      <td>{daysText(s.from, s.to, dateText)}</td>
                      <td>{MODE_LABEL[s.mode] ? translate(MODE_LABEL[s.mode]) : s.mode}</td>
                      <td>{formatMoney(s.expectedPaise)}</td>
                      <td>{formatMoney(s.receivedPaise)}</td>
                      <td className={s.check ? 'settle-check' : undefined}>{chargeText(s)}</td>
                      <td>
                        {undoing === s.id ? (
                          <span className="settle-confirm" role="group" aria-label={translate('Undo this match? The bills can be matched again.')}>
                            <span>{translate('Undo this match? The bills can be matched again.')}</span>
                            <button type="button" className="btn danger" disabled={busy} onClick={() => { void undo(s.id); }}>{translate('Undo')}</button>
                            <button type="button" className="btn link" onClick={() => setUndoing(null)}>{translate('Not yet')}</button>
                          </span>
                        ) : (
                          <button type="button" className="btn" disabled={busy} onClick={() => setUndoing(s.id)}>{translate('Undo')}</button>
                        )}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
        </>
      )}
    </section>
  );
}
