// "Today's delivery": the round of a day, marked row by row into the queue on this computer and
// sent when online; the sheet is saved here too, so a round read once can be marked offline.
import { useCallback, useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { ApiError } from '../../cloud/errors';
import { translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import {
  BACKDATE_FREE_DAYS, MAX_MARK_AGE_DAYS, addDays, addMark, backdateProblem, deliveryShopId, effectiveMark, markAgeDays, pendingMarks,
  refusedMarks, saveSheet, savedSheet, sendDeliveryMarks, sheetKey, updateDeliveryMarks, useDeliveryMarks, waitingText,
  type DeliveryMark, type DeliverySheet, type DeliverySheetRow, type MarkStatus,
} from './marks';
import { normaliseQuantity } from './rhythm';
import { printHtml } from '../../print/printWindow';
import { routeSheetHtml } from './routeSheet';

const unitOf = (q: string, u: string) => [q, u].filter(Boolean).join(' ');

export function DaySheet({ onSignedOut, shopName }: { onSignedOut?: () => void; shopName: string }) {
  const online = useOnline();
  const queue = useDeliveryMarks();
  const shop = deliveryShopId();
  const today = istDay();
  const [day, setDay] = useState(today);
  const [route, setRoute] = useState('');
  const [qty, setQty] = useState<Record<string, string>>({});
  const [cans, setCans] = useState<Record<string, string>>({});
  const [reason, setReason] = useState('');
  const [loading, setLoading] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const future = day > today;
  const age = markAgeDays(day, today) ?? 0;
  const tooOld = age > MAX_MARK_AGE_DAYS;
  const needsReason = !future && backdateProblem(day, today, reason) !== null;
  const locked = future || loading || tooOld || needsReason;

  const load = useCallback(async () => {
    if (!online || !shop) return;
    setLoading(true);
    const at = Date.now();
    try {
      await sendDeliveryMarks().catch(() => undefined);
      const r = route.trim() || undefined;
      const [sheet, next] = await Promise.all([
        tradeCalls.getDeliverySheet<DeliverySheet>({ day, route: r }),
        tradeCalls.getDeliverySheet<DeliverySheet>({ day: addDays(day, 1), route: r }),
      ]);
      await updateDeliveryMarks((q) => saveSheet(saveSheet(q, shop, sheetKey(day, route), sheet, at), shop, sheetKey(addDays(day, 1), route), next, at));
      setFailure(null);
    } catch (e) {
      if (e instanceof ApiError && e.status === 401) onSignedOut?.();
      else setFailure(e instanceof Error ? e.message : String(e));
    } finally {
      setLoading(false);
    }
  }, [online, shop, day, route, onSignedOut]);
  useEffect(() => { void load(); }, [load]);

  const saved = savedSheet(queue, shop, sheetKey(day, route));
  const sheet = saved?.sheet ?? null;
  const pending = pendingMarks(queue, shop);
  const refused = refusedMarks(queue, shop);
  const rows = sheet?.items ?? [];
  const marked = rows.filter((r) => effectiveMark(r, day, pending, r.usualQuantity).mark).length;
  const toMark = rows.filter((r) => r.planned !== false && !r.monthBilled && !effectiveMark(r, day, pending, r.usualQuantity).mark);
  const extra = (at: number): Partial<DeliveryMark> => ({ at, ...(age > BACKDATE_FREE_DAYS ? { backdateReason: reason.trim() } : {}) });

  const afterMark = async () => { if (online) { await sendDeliveryMarks().catch(() => undefined); await load(); } };
  const markRow = async (row: DeliverySheetRow, status: MarkStatus) => {
    if (!shop || locked || row.monthBilled) return;
    const c = cans[row.subscriptionId] ?? '';
    const mark: DeliveryMark = {
      subscriptionId: row.subscriptionId, day, status, ...extra(Date.now()) as { at: number },
      ...(status === 'CHANGED' ? { quantity: normaliseQuantity(qty[row.subscriptionId]) ?? '' } : {}),
      ...(row.tracksCans && c !== '' ? { cansReturned: Number(c) } : {}),
    };
    await updateDeliveryMarks((q) => addMark(q, shop, mark));
    await afterMark();
  };
  const markAll = async () => {
    if (!shop || locked || !toMark.length) return;
    const n = toMark.length;
    if (!window.confirm(translateWith(n === 1 ? 'Mark {0} customer delivered with the usual quantity?' : 'Mark {0} customers delivered with the usual quantity?', n))) return;
    const at = Date.now();
    await updateDeliveryMarks((q) => toMark.reduce((acc, r) => addMark(acc, shop, { subscriptionId: r.subscriptionId, day, status: 'DELIVERED', ...extra(at) } as DeliveryMark), q));
    await afterMark();
  };

  return (
    <div className="delivery-sheet">
      {!online && <div className="notice warning" style={{ marginBottom: 10 }}>{translate('You are offline. Marks are saved on this computer and sent when you connect.')}</div>}
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 12 }}>
        <label className="field">{translate('Day')}<input type="date" value={day} onChange={(e) => e.target.value && setDay(e.target.value)} /></label>
        <label className="field">{translate('Route')}
          <select value={route} onChange={(e) => setRoute(e.target.value)}>
            <option value="">{translate('All routes')}</option>
            {(sheet?.routes ?? []).map((r) => <option key={r} value={r}>{r}</option>)}
          </select></label>
        {sheet && <span className="muted" data-testid="marked-count">{translateWith('{0} of {1} marked', marked, rows.length)}</span>}
        {saved && (!online || loading) && <span className="muted" style={{ fontSize: 11.5 }}>{translateWith('Saved figures from {0}', new Date(saved.at).toLocaleString())}</span>}
        {rows.length > 0 && (
          <button type="button" className="btn primary" disabled={!toMark.length || locked} onClick={() => void markAll()}>
            {toMark.length ? translateWith('Mark the whole round delivered ({0})', toMark.length) : translate('Mark the whole round delivered')}</button>
        )}
        {rows.length > 0 && <button type="button" className="btn" onClick={() => void printHtml(routeSheetHtml(shopName, day, rows, route)).catch(() => undefined)}>{translate('Print route sheet')}</button>}
      </div>
      {tooOld && <div className="error" role="alert" style={{ marginBottom: 10 }}>{translate('Too old to mark (more than 62 days ago)')}</div>}
      {!tooOld && !future && age > BACKDATE_FREE_DAYS && (
        <div className="notice warning" style={{ marginBottom: 10 }}>
          <label className="field">{translateWith('This day is more than {0} days back. Why is it being marked now?', BACKDATE_FREE_DAYS)}
            <input value={reason} maxLength={120} placeholder={translate('Reason, e.g. phone was off, forgot to mark')} onChange={(e) => setReason(e.target.value)} /></label>
        </div>
      )}
      {pending.length > 0 && (
        <div className="notice" style={{ marginBottom: 10 }} data-testid="marks-waiting">
          <strong>{waitingText(pending.length)}</strong> {translate('Saved on this computer. It is sent when you are online.')}
          {online && <button type="button" className="btn" style={{ marginLeft: 8 }} onClick={() => void sendDeliveryMarks().catch(() => undefined).then(load)}>{translate('Send now')}</button>}
        </div>
      )}
      {refused.slice(0, 3).map((r) => (
        <div key={`${r.mark.subscriptionId}|${r.mark.day}`} className="error" style={{ marginBottom: 6 }}>
          {translateWith('Could not send: {0}', `${r.mark.day} · ${translate(r.reason)}`)}</div>
      ))}
      {queue === null ? <div className="skeleton" style={{ height: 120 }} />
        : !sheet ? (online
          ? (failure ? <div className="error" role="alert">{failure}</div> : <div className="skeleton" style={{ height: 120 }} />)
          : <div className="notice">{translate('This day\'s sheet has not been read on this computer yet. Connect once to read it.')}</div>)
          : rows.length === 0 ? <div className="muted">{translate('No delivery is due on this day.')}</div>
            : (
              <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
                <table className="table">
                  <thead><tr><th>{translate('Customer')}</th><th>{translate('Item')}</th><th>{translate('Usual')}</th><th>{translate('Marked')}</th><th /></tr></thead>
                  <tbody>{rows.map((r) => {
                    const eff = effectiveMark(r, day, pending, r.usualQuantity);
                    const typed = qty[r.subscriptionId] ?? '';
                    const q = normaliseQuantity(typed);
                    const off = locked || !!r.monthBilled;
                    return (
                      <tr key={r.subscriptionId} data-sub={r.subscriptionId}>
                        <td>{r.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{[r.route, r.note].filter(Boolean).join(' · ')}</div></td>
                        <td>{r.productName}{r.tracksCans && r.cansOut != null && <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('{0} cans with them', r.cansOut)}</div>}</td>
                        <td>{unitOf(r.usualQuantity, r.unit)}</td>
                        <td>
                          {eff.mark ? (eff.mark.status === 'SKIPPED' ? <span className="pill neutral">{translate('Skipped')}</span>
                            : <span className="pill success">{translateWith('Delivered {0}', unitOf(eff.mark.quantity, r.unit))}</span>)
                            : <span className="pill warning">{translate('Not marked')}</span>}
                          {eff.waiting && <div className="muted" style={{ fontSize: 11.5 }}>{translate('Waiting to send')}</div>}
                          {r.monthBilled && <div className="muted" style={{ fontSize: 11.5 }}>{translate('This month is billed')}</div>}
                        </td>
                        <td>
                          <div className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'center' }}>
                            <button type="button" className="btn primary" disabled={off} onClick={() => void markRow(r, 'DELIVERED')}>{translate('Delivered')}</button>
                            <input style={{ width: 80 }} inputMode="decimal" aria-label={translate('Quantity today')} placeholder={r.usualQuantity} value={typed}
                              aria-invalid={typed !== '' && q === null} onChange={(e) => setQty({ ...qty, [r.subscriptionId]: e.target.value })} />
                            <button type="button" className="btn" disabled={off || q === null} onClick={() => void markRow(r, 'CHANGED')}>{translate('Change')}</button>
                            <button type="button" className="btn" disabled={off} onClick={() => void markRow(r, 'SKIPPED')}>{translate('Skip')}</button>
                            {r.tracksCans && <input style={{ width: 80 }} inputMode="numeric" aria-label={translate('Empty cans taken back')} placeholder={translate('Cans back')}
                              value={cans[r.subscriptionId] ?? ''} onChange={(e) => setCans({ ...cans, [r.subscriptionId]: e.target.value.replace(/\D/g, '').slice(0, 4) })} />}
                          </div>
                        </td>
                      </tr>
                    );
                  })}</tbody>
                </table>
              </div>
            )}
      <Tomorrow queue={queue} shop={shop} day={addDays(day, 1)} route={route} sheet={sheet} />
    </div>
  );
}

function Tomorrow({ queue, shop, day, route, sheet }: { queue: ReturnType<typeof useDeliveryMarks>; shop: string | null; day: string; route: string; sheet: DeliverySheet | null }) {
  const items = sheet?.tomorrow?.items ?? savedSheet(queue, shop, sheetKey(day, route))?.sheet.items.filter((r) => r.planned !== false) ?? [];
  if (!sheet) return null;
  return (
    <div className="card" style={{ padding: '12px 14px', borderRadius: 14, marginTop: 12 }}>
      <h2 style={{ fontSize: 16, marginTop: 0 }}>{translateWith('Planned for {0}', day)}</h2>
      {items.length === 0 ? <div className="muted">{translate('Nothing planned.')}</div> : (
        <table className="table"><tbody>{items.map((r) => (
          <tr key={r.subscriptionId}><td>{r.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{r.route ?? ''}</div></td>
            <td>{r.productName}</td><td>{unitOf(r.usualQuantity, r.unit)}</td></tr>
        ))}</tbody></table>
      )}
    </div>
  );
}
