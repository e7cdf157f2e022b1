// The "Supplier bills (IMS)" tab: accept, reject or keep pending each supplier invoice of a month's
// GSTR-2B, as the portal's invoice management system asks, and send those choices to the portal.
import { useEffect, useState } from 'react';
import { exportIms, getIms, pushIms, setImsAction, type ImsAction, type ImsMonth, type ImsRow } from '../../cloud/endpoints/gstPortal';
import { availableAfterRegistration, channelFlags } from '../../cloud/endpoints/lookups';
import { onReachabilityChange } from '../../cloud/transport';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Card, Loaded } from '../../shell/kit/Card';
import { parseGstPeriod, previousMonthPeriod } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { PeriodField } from '../filing/PeriodField';
import './ims.css';

export const ACTION_LABELS: Readonly<Record<ImsAction | 'none', string>> = {
  ACCEPTED: markText('Accepted'), REJECTED: markText('Rejected'), PENDING: markText('Pending'), none: markText('No action yet'),
};
export const EFFECT_LABELS: Readonly<Record<string, string>> = {
  counted: markText('ITC counts'), lost: markText('ITC lost'), deferred: markText('ITC waits'),
};

const CHOICE_BUTTONS = [
  ['ACCEPTED', markText('Accept {0}')], ['REJECTED', markText('Reject {0}')], ['PENDING', markText('Keep pending {0}')],
] as const;

export const rowKey = (r: Pick<ImsRow, 'supplierGstin' | 'invoiceNumber'>) => `${r.supplierGstin}|${r.invoiceNumber}`;

/** Whether the shop's "gstfiling" channel is set up; asked again when the cloud is reachable again. */
function useGstFilingChannel(): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () => { void channelFlags().then((f) => { if (live) setOn(f.gstfiling); }); };
    read();
    const stop = onReachabilityChange((reachable) => { if (reachable) read(); });
    return () => { live = false; stop(); };
  }, []);
  return on;
}

export function ImsTab({ onSignedOut }: { onSignedOut: () => void }) {
  const [period, setPeriod] = useState(() => previousMonthPeriod());
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [note, setNote] = useState<string | null>(null);
  const valid = parseGstPeriod(period)?.quarterly === false;
  const month = useLoad<ImsMonth | null>(() => (valid ? getIms(period) : Promise.resolve(null)), [period, valid], onSignedOut);
  const channel = useGstFilingChannel();
  const act = useAction();

  const changePeriod = (text: string) => { setPeriod(text); setTicked(new Set()); setNote(null); act.setError(null); };
  const toggle = (key: string) => setTicked((s) => {
    const next = new Set(s);
    if (next.has(key)) next.delete(key); else next.add(key);
    return next;
  });
  const choose = (data: ImsMonth, action: ImsAction) => act.run(async () => {
    const items = data.rows.filter((r) => ticked.has(rowKey(r))).map((r) => ({ supplierGstin: r.supplierGstin, invoiceNumber: r.invoiceNumber }));
    setNote(null);
    await setImsAction(period, action, items);
    setTicked(new Set());
    month.reload();
  });
  const send = (data: ImsMonth) => act.run(async () => {
    if (!data.gspConnected) {
      setNote(translate('Not connected — add your key. Your choices are kept here; export them and act on the portal.'));
      return;
    }
    const { pushed } = await pushIms(period);
    setNote(translateWith('{0} sent to the GST portal', pushed));
    month.reload();
  });

  return (
    <div className="gst-ims">
      <PeriodField label={translate('Month (082026)')} value={period} onChange={changePeriod} />
      {!valid && <p className="muted">{translate('Type a month like 082026.')}</p>}
      {valid && (
        <Loaded load={month}>
          {(data) => data && (!data.imported ? (
            <Card><p className="muted" style={{ margin: 0 }}>{translate('Import the GSTR-2B in Returns & filing first. Then accept or reject each supplier bill here.')}</p></Card>
          ) : (
            <>
              <Card>
                <div className="between" style={{ fontWeight: 700 }}><span>{translate('ITC that counts')}</span><span>{formatMoney(data.totals.itcCountedPaise)}</span></div>
                <div className="between"><span>{translate('ITC lost (rejected)')}</span><span>{formatMoney(data.totals.itcRejectedPaise)}</span></div>
                <div className="between"><span>{translate('ITC waiting (pending)')}</span><span>{formatMoney(data.totals.itcDeferredPaise)}</span></div>
                <p className="muted" style={{ fontSize: 12.5, margin: '8px 0 0' }}>{translate('A bill you do nothing with is taken as accepted when GSTR-3B is filed.')}</p>
              </Card>
              <Card>
                {data.locked ? (
                  <p className="notice" role="status" style={{ marginTop: 0 }}>{translate('GSTR-3B for this month is filed — these choices are final.')}</p>
                ) : (
                  <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }}>
                    {CHOICE_BUTTONS.map(([action, label]) => (
                      <button key={action} type="button" className={`btn${action === 'REJECTED' ? ' danger' : action === 'ACCEPTED' ? ' primary' : ''}`}
                        disabled={ticked.size === 0 || act.busy} onClick={() => void choose(data, action)}>{translateWith(label, ticked.size)}</button>
                    ))}
                  </div>
                )}
                <ul className="gst-ims-rows">
                  {data.rows.map((r) => {
                    const key = rowKey(r);
                    const name = `${r.supplierName || r.supplierGstin} · ${r.invoiceNumber}`;
                    return (
                      <li key={key} className="gst-ims-row" data-testid="ims-row">
                        {!data.locked && <input type="checkbox" checked={ticked.has(key)} aria-label={name} onChange={() => toggle(key)} />}
                        <div style={{ minWidth: 0, flex: 1 }}>
                          <div style={{ fontWeight: 600, overflowWrap: 'anywhere' }}>{name}</div>
                          <div className="muted" style={{ fontSize: 12.5 }}>
                            {`${translate(ACTION_LABELS[r.action ?? 'none'])} · ${translate(EFFECT_LABELS[r.itcEffect] ?? r.itcEffect)}${r.pushedAt ? ` · ${translate('sent')}` : ''}`}
                          </div>
                        </div>
                        <div style={{ fontWeight: 600, whiteSpace: 'nowrap' }}>{formatMoney(r.itcPaise)}</div>
                      </li>
                    );
                  })}
                </ul>
              </Card>
              <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
                <button type="button" className="btn" disabled={act.busy} onClick={() => void act.run(() => exportIms(period))}>{translate('Export')}</button>
                <button type="button" className="btn" disabled={!channel || act.busy} onClick={() => void send(data)}>
                  {data.gspConnected ? translate('Send to GST portal') : translate('Send to GST portal — not connected')}</button>
              </div>
              {!channel && <div className="muted" style={{ fontSize: 11.5, marginTop: 4 }}>{availableAfterRegistration()}</div>}
              <p className="muted" style={{ fontSize: 12.5 }}>{translate('Draft for your CA to check before filing.')}</p>
            </>
          ))}
        </Loaded>
      )}
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {note && <div className="muted" role="status">{note}</div>}
    </div>
  );
}
