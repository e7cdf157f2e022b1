// Service due: the vehicles whose next service comes near, the reminders sent and the bookings
// made, with a WhatsApp reminder that the clerk sends himself.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { ListTabs } from '../../billing/editor/layout';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import type { Route } from '../../shell/frame/route';
import { whatsAppLink, whatsAppNumber } from '../desk/shareLinks';
import { markServiceDue, serviceDue } from './api';
import {
  DUE_WINDOWS, FOLLOW_UPS, dueOnText, historyRoute, followUpRows, followUpText, kmText, makeModel, markBody, serviceReminderMessage,
  type DueWindow, type FollowUp, type ServiceDueMark, type ServiceDueRow,
} from './garageRules';

interface Typed { odometer: string; bookedOn: string }
const NOTHING: Typed = { odometer: '', bookedOn: '' };

export function ServiceDueView({ go, shopName, onSignedOut }: { go: (r: Route) => void; shopName: string; onSignedOut?: () => void }) {
  const online = useOnline();
  const [days, setDays] = useState<DueWindow>(7);
  const [follow, setFollow] = useState<FollowUp>('all');
  // What was typed in each row's boxes, by bill, until its mark is sent.
  const [typed, setTyped] = useState<Record<string, Typed>>({});
  const load = useLoad(() => serviceDue(days), [days], onSignedOut);
  const act = useAction({ after: load.reload });
  const typedOf = (r: ServiceDueRow) => typed[r.invoiceId] ?? NOTHING;
  const type = (r: ServiceDueRow, part: Partial<Typed>) => setTyped((t) => ({ ...t, [r.invoiceId]: { ...typedOf(r), ...part } }));
  const send = async (r: ServiceDueRow, status: ServiceDueMark['status']) => {
    const t = typedOf(r);
    const ok = await act.run(() => markServiceDue(markBody(r, status, t.odometer, t.bookedOn)));
    if (ok) setTyped((all) => ({ ...all, [r.invoiceId]: { ...t, odometer: '', ...(status === 'BOOKED' ? { bookedOn: '' } : {}) } }));
  };
  const remind = (r: ServiceDueRow) => {
    window.open(whatsAppLink(r.customerPhone, serviceReminderMessage(r, shopName)), '_blank', 'noopener,noreferrer');
    void send(r, 'REMINDED');
  };
  const reply = load.data;
  const rows = reply ? followUpRows(reply.items, follow) : [];
  const off = !online || act.busy;
  return (
    <div data-service-due="">
      <div className="gr-filters">
        <ListTabs label={translate('Service due')} options={DUE_WINDOWS.map((w) => ({ value: String(w.value), label: translate(w.label) }))}
          value={String(days)} onChange={(v) => setDays(Number(v) as DueWindow)} />
        <ListTabs label={translate('Follow-up')} options={FOLLOW_UPS.map((f) => ({ value: f.value, label: translate(f.label) }))} value={follow} onChange={setFollow} />
      </div>
      {act.error && <div className="notice error" role="alert">{act.error}</div>}
      {!online ? <div className="notice" role="status">{translate('Service due and vehicle history need the internet. Connect and this screen fills in.')}</div>
        : !reply ? (load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <>{load.slow && <SlowBanner />}<SkeletonRows count={5} /></>)
          : reply.items.length === 0 ? (
            <EmptyState glyph="🔧" title={translate('No vehicle is due for service')}
              body={translate('When you fill in "Next service on" on a bill, the vehicle shows here as that day comes near — with a button to remind the customer on WhatsApp.')} />
          ) : (
            <>
              {rows.length === 0 ? <div className="muted">{translate('No vehicle in this part of the list.')}</div> : (
                <div className="gr-scroll">
                  <table className="table gr-table">
                    <thead><tr>
                      <th>{translate('Vehicle no.')}</th><th>{translate('Customer')}</th><th>{translate('Service due on')}</th><th>{translate('Due at km')}</th>
                      <th>{translate('Last visit')}</th><th>{translate('Follow-up')}</th><th><span className="sr-only">{translate('WhatsApp')}</span></th>
                    </tr></thead>
                    <tbody>{rows.map((r) => {
                      const t = typedOf(r);
                      const phoneOk = whatsAppNumber(r.customerPhone) !== null;
                      return (
                        <tr key={r.invoiceId} data-due-row={r.regNo}>
                          <td>
                            <button type="button" className="btn link" onClick={() => go(historyRoute(r.regNo))}>{r.regNo}</button>
                            <div className="muted gr-hint">{makeModel(r.make, r.model) || '—'}</div>
                          </td>
                          <td>{r.customerName || '—'}<div className="muted gr-hint">{r.customerPhone || ''}</div></td>
                          <td>
                            {dueOnText(r)}
                            <div className="row gr-pills">
                              {r.overdue && <span className="pill danger">{translate('Overdue')}</span>}
                              {r.dueBy === 'km' && <span className="pill neutral">{translate('By km')}</span>}
                            </div>
                          </td>
                          <td>
                            {typeof r.dueAtKm === 'number' ? kmText(r.dueAtKm) : '—'}
                            {typeof r.dueAtKm === 'number' && typeof r.lastKm === 'number' && (
                              <div className="muted gr-hint">{translateWith('Last km {0} ({1})', kmText(r.lastKm), r.lastKmDay || '—')}</div>
                            )}
                          </td>
                          <td>
                            <button type="button" className="btn link" onClick={() => go({ name: 'invoice', id: r.invoiceId })}>
                              {r.invoiceNumber || translate('Draft invoice')}</button>
                            <div className="muted gr-hint">{r.lastVisit || ''}</div>
                          </td>
                          <td className="gr-follow">
                            <div data-follow-up="">{followUpText(r.mark)}</div>
                            <div className="row gr-wrap">
                              <input aria-label={translate('Odometer now (km)')} placeholder={translate('Odometer now (km)')} className="gr-km" inputMode="numeric" maxLength={12}
                                value={t.odometer} disabled={off} onChange={(e) => type(r, { odometer: e.target.value })} />
                              <button type="button" className="btn" disabled={off} onClick={() => void send(r, 'REMINDED')}>{translate('Mark reminded')}</button>
                            </div>
                            <div className="row gr-wrap">
                              <input type="date" aria-label={translate('Booked in for')} min={reply.today || undefined} value={t.bookedOn} disabled={off}
                                onChange={(e) => type(r, { bookedOn: e.target.value })} />
                              <button type="button" className="btn" disabled={off || !t.bookedOn || (!!reply.today && t.bookedOn < reply.today)}
                                onClick={() => void send(r, 'BOOKED')}>{translate('Booked in')}</button>
                              {r.mark && <button type="button" className="btn" disabled={off} onClick={() => void send(r, 'CLEARED')}>{translate('Clear')}</button>}
                            </div>
                          </td>
                          <td className="gr-wa">
                            <button type="button" className="btn" disabled={off || !phoneOk}
                              title={phoneOk ? undefined : translate('This customer has no phone number — add one on the customer to send on WhatsApp.')}
                              onClick={() => remind(r)}>{translate('Remind on WhatsApp')}</button>
                          </td>
                        </tr>
                      );
                    })}</tbody>
                  </table>
                </div>
              )}
              <div className="muted gr-hint gr-gap-top">{translate('Remind on WhatsApp opens the message in WhatsApp — you press Send. Nothing is sent by itself.')}</div>
            </>
          )}
      {online && reply && reply.hiddenInJob > 0 && (
        <div className="muted gr-hint gr-gap-top">{translateWith('Not listed because the vehicle is already in for a job: {0}', reply.hiddenInJob)}</div>
      )}
    </div>
  );
}
