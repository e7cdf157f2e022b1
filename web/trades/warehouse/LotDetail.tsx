// One storage lot: its facts and figures as the cloud counts them, the two rent bills, closing,
// adding an entry, the entries with their voids, and the statement shared as a file.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { istDayOf } from '../../billing/day';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol, formatMoney, isoDateText } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { ShareFile } from '../desk/ShareFile';
import { rupeesTrimmed } from '../desk/amounts';
import { useTicketAct } from '../tickets/useTicketAct';
import { addEntry, billLot, closeLot, getLot, statement, voidEntry } from './api';
import { failureText, Field, LotPill } from './parts';
import {
  billBags, blankEntry, ENTRY_KINDS, entryBody, entrySendable, entryWord, kindWord, nextEntry, statementFileName, voidReason,
  type BillBasis, type EntryDraft, type EntryKind, type StorageLot,
} from './lotRules';

function EntryForm({ lot, onKept }: { lot: StorageLot; onKept: () => void }) {
  const today = istDayOf();
  const [d, setD] = useState<EntryDraft>(() => blankEntry(today));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const put = <K extends keyof EntryDraft>(k: K, v: EntryDraft[K]) => setD((x) => ({ ...x, [k]: v }));
  const cur = currencySymbol();
  const sendable = entrySendable(d, today);
  const keep = async () => {
    if (!sendable || busy) return;
    setBusy(true);
    setError(null);
    try {
      await addEntry(lot.id, entryBody(d), key.current);
      key.current = newIdempotencyKey();
      setD(nextEntry);
      onKept();
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  const bagsKind = d.kind === 'IN' || d.kind === 'OUT';
  return (
    <form className="card tk-card" data-entry-form onSubmit={(e) => { e.preventDefault(); void keep(); }}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Add an entry')}</div>
      <div className="tk-grid">
        <Field label={translate('What happened')}>
          <select name="kind" value={d.kind} onChange={(e) => put('kind', e.target.value as EntryKind)}>
            {ENTRY_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.word)}</option>)}
          </select>
        </Field>
        <Field label={translate('Date')}>
          <input type="date" name="onDate" max={today} value={d.onDate} onChange={(e) => put('onDate', e.target.value)} />
        </Field>
        {bagsKind && (
          <>
            <Field label={translate('Bags')}>
              <input name="bags" inputMode="numeric" maxLength={8} value={d.bags} onChange={(e) => put('bags', e.target.value.replace(/\D/g, ''))} />
            </Field>
            <Field label={translate('Vehicle no.')}>
              <input name="vehicleNo" maxLength={20} value={d.vehicleNo} onChange={(e) => put('vehicleNo', e.target.value.toUpperCase())} />
            </Field>
          </>
        )}
        {d.kind === 'LOAN' && (
          <Field label={translateWith('Amount lent ({0})', cur)}>
            <input name="amount" inputMode="decimal" value={d.amount} onChange={(e) => put('amount', e.target.value)} />
          </Field>
        )}
        {d.kind === 'REPAY' && (
          <>
            <Field label={translateWith('Loan paid back ({0})', cur)}>
              <input name="amount" inputMode="decimal" value={d.amount} onChange={(e) => put('amount', e.target.value)} />
            </Field>
            <Field label={translateWith('Interest paid with it ({0})', cur)}>
              <input name="interest" inputMode="decimal" placeholder={rupeesTrimmed(lot.interestDuePaise ?? 0)} value={d.interest}
                onChange={(e) => put('interest', e.target.value)} />
            </Field>
          </>
        )}
        <Field label={translate('Note')} wide={!bagsKind}>
          <input name="note" maxLength={200} value={d.note} onChange={(e) => put('note', e.target.value)} />
        </Field>
      </div>
      {error && <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div>}
      <div style={{ marginTop: 10 }}>
        <button type="submit" className="btn primary" disabled={!sendable || busy}>{busy ? translate('Saving…') : translate('Keep this entry')}</button>
      </div>
    </form>
  );
}

function Entries({ lot, busy, onVoid }: { lot: StorageLot; busy: boolean; onVoid: (entryId: string) => void }) {
  const canVoid = lot.status === 'OPEN';
  const heads = [translate('Date'), translate('What happened'), translate('Bags'), translateWith('Amount ({0})', currencySymbol()), translate('Interest'), translate('More')];
  if (lot.entries.length === 0) return null;
  return (
    <div className="card tk-card">
      <div className="tk-scroll">
        <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-entries>
          <thead><tr>{heads.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}{canVoid && <th />}</tr></thead>
          <tbody>
            {lot.entries.map((e) => {
              const voided = !!e.voidedAt;
              const more = [e.vehicleNo, e.note, voided ? translateWith('voided: {0}', e.voidReason ?? '') : null].filter(Boolean).join(' · ');
              return (
                <tr key={e.id} data-entry={e.id} data-voided={voided || undefined} style={voided ? { opacity: 0.5, textDecoration: 'line-through' } : undefined}>
                  <td style={{ whiteSpace: 'nowrap' }}>{isoDateText(e.onDate)}</td>
                  <td>{translate(entryWord(e.kind))}</td>
                  <td>{e.bags ?? ''}</td>
                  <td>{e.amountPaise != null && (e.kind === 'LOAN' || e.kind === 'REPAY') ? rupeesTrimmed(e.amountPaise) : ''}</td>
                  <td>{e.interestPaise ? rupeesTrimmed(e.interestPaise) : ''}</td>
                  <td>{more}</td>
                  {canVoid && <td>{!voided && <button type="button" className="btn link" disabled={busy} onClick={() => onVoid(e.id)}>{translate('Void')}</button>}</td>}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </div>
  );
}

export function LotDetail({ id, open, go }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const { tick, busy, error, act, reload } = useTicketAct(() => {});
  const load = useLoad(() => getLot(id), [id, tick]);
  const billKey = useRef(newIdempotencyKey());
  const l = load.data;
  const back = <button type="button" className="btn" onClick={() => open({})}>{translate('All lots')}</button>;
  if (!l) {
    return (
      <div className="tk-desk">
        <div className="between"><h2 style={{ margin: 0 }}>{translate('Storage lot')}</h2>{back}</div>
        {load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="muted">…</div>}
      </div>
    );
  }
  const isOpen = l.status === 'OPEN';
  const bill = (basis: BillBasis) => void act(async () => {
    const invoiceId = await billLot(l.id, basis, billKey.current);
    billKey.current = newIdempotencyKey();
    go({ name: 'invoice', id: invoiceId });
  });
  const close = () => {
    if (!window.confirm(translate('Close this lot?'))) return;
    void act(() => closeLot(l.id));
  };
  const askVoid = (entryId: string) => {
    const reason = voidReason(window.prompt(translate('Why is this entry wrong?')));
    if (reason) void act(() => voidEntry(entryId, reason));
  };
  const bagsText = (n: number) => translateWith('{0} bags', n);
  const figures: [string, string][] = [
    [translate('Bags received'), String(l.bagsIn ?? 0)], [translate('Bags delivered'), String(l.bagsOut ?? 0)], [translate('Bags inside'), String(l.bagsBalance ?? 0)],
    [translate('Loan outstanding'), formatMoney(l.principalPaise ?? 0)], [translateWith('Interest due to {0}', isoDateText(l.asOn ?? '')), formatMoney(l.interestDuePaise ?? 0)],
    [translate('Rent on delivered bags, not billed'), `${formatMoney(l.rentDelivered?.paise ?? 0)} (${bagsText(l.rentDelivered?.bags ?? 0)})`],
    [translate('Rent if all bags are billed'), `${formatMoney(l.rentSeasonEnd?.paise ?? 0)} (${bagsText(l.rentSeasonEnd?.bags ?? 0)})`],
  ];
  const who = l.depositorName?.trim() || translate('Customer');
  return (
    <div className="tk-desk" data-lot={l.id}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{[l.number, l.commodity].filter(Boolean).join(' · ')}</h2>
        <div className="row" style={{ gap: 8 }}>
          {isOpen && <button type="button" className="btn" disabled={busy} onClick={() => open({ id: l.id, mode: 'edit' })}>{translate('Change')}</button>}
          {back}
        </div>
      </div>
      <OfflineNotice what={translate('Storage lots')} />
      {error && <div className="error" role="alert">{error}</div>}

      <div className="card tk-card">
        <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
          <b>{l.depositorName}</b><LotPill status={l.status} />
        </div>
        <div className="muted" style={{ marginTop: 4 }} data-lot-facts>
          {[translate(kindWord(l.goodsKind)), translateWith('season {0}', l.season), l.chamber, translateWith('rent {0} a bag', formatMoney(l.ratePerBagPaise))]
            .filter(Boolean).join(' · ')}
        </div>
        <dl className="tk-rows" data-figures style={{ marginTop: 10 }}>
          {figures.map(([k, v]) => <div key={k} style={{ display: 'contents' }}><dt>{k}</dt><dd>{v}</dd></div>)}
        </dl>
        {l.gstReview && <div className="notice" style={{ marginTop: 8 }}>{translate('Storage of these goods is taxed. Check the rate with your CA.')}</div>}
        {l.gstExempt && <div className="muted" style={{ marginTop: 8 }}>{translate('Storage of these goods is billed without GST.')}</div>}
        <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginTop: 12 }}>
          <button type="button" className="btn primary" disabled={busy || billBags(l, 'DELIVERED') < 1} onClick={() => bill('DELIVERED')}>
            {translate('Bill the rent of delivered bags')}</button>
          <button type="button" className="btn" disabled={busy || billBags(l, 'SEASON_END') < 1} onClick={() => bill('SEASON_END')}>
            {translate('Bill the rent of all bags (season end)')}</button>
          {isOpen && <button type="button" className="btn danger" disabled={busy} onClick={close}>{translate('Close the lot')}</button>}
        </div>
      </div>

      {isOpen && <EntryForm lot={l} onKept={reload} />}
      <Entries lot={l} busy={busy} onVoid={askVoid} />

      <div className="card tk-card" data-statement>
        <ShareFile label={translate('Lot statement')} subject={translateWith('Lot statement {0}', l.number)}
          message={translateWith('Namaste {0}, the statement of your lot {1}.', who, l.number)}
          getFile={async () => ({ blob: await statement(l.id), name: statementFileName(l.number) })} />
      </div>
    </div>
  );
}
