// The pattis: the bank payout card, then every patti by state.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { saveBlobAs } from '../../cloud/desktop';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { OfflineNotice } from '../desk/OfflineNotice';
import { pattiPill } from './pattiRules';
import { FarmerPicker } from './FarmerPicker';
import { Head, PATTIS, errorText, type DeskProps } from './parts';
import type { MandiPatti, MandiPayouts } from './types';

const TABS = [{ key: '', word: markText('All') }, { key: 'due', word: markText('To pay') }, { key: 'paid', word: markText('Paid') }, { key: 'cancelled', word: markText('Cancelled') }];
const COLUMNS = [markText('Patti'), markText('Farmer'), markText('Sale value'), markText('Net to farmer'), markText('Still to pay'), markText('Status')];

export function PattisList({ go, onSignedOut }: DeskProps) {
  const [status, setStatus] = useState('');
  const [picking, setPicking] = useState(false);
  const load = useLoad(async () => itemsOf<MandiPatti>(await tradeCalls.listMandiPattis({ status })), [status], onSignedOut);
  const make = () => setPicking(true);
  return (
    <div className="mandi-desk">
      <Head title={translate('Pattis')}
        sub={translate("The farmer's sale account: what his lots sold for, your commission, hamali and market fee, the advance recovered, and what you pay him.")}
        right={<>
          <button type="button" className="btn" onClick={() => go({ name: 'mandi' })}>{translate('Arrivals')}</button>
          <button type="button" className="btn primary" onClick={make}>{translate('+ Make a patti')}</button>
        </>} />
      <OfflineNotice what={translate(PATTIS)} serverFigures />
      {picking && (
        <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
          <div className="field"><span>{translate('Farmer')}</span>
            <FarmerPicker value={null} autoFocus onPick={(f) => { if (f) go({ name: 'mandi', farmerId: f.id, mode: 'patti' }); }} /></div>
          <button type="button" className="btn" style={{ marginTop: 8 }} onClick={() => setPicking(false)}>{translate('Cancel')}</button>
        </div>
      )}
      <PayoutsCard />
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }} role="tablist">
        {TABS.map((t) => <button key={t.key} type="button" role="tab" aria-selected={status === t.key} className={`btn${status === t.key ? ' primary' : ''}`} onClick={() => setStatus(t.key)}>{translate(t.word)}</button>)}
      </div>
      <Loaded load={load}>{(rows) => rows.length === 0
        ? <EmptyState glyph="🧾" title={translate('No pattis here')} body={translate("Once a farmer's lots are sold, make his patti: it says what he gets and is paid from here.")}
            cta={translate('+ Make a patti')} onCta={make} />
        : (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead><tr>{COLUMNS.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}</tr></thead>
              <tbody>
                {rows.map((p) => {
                  const pill = pattiPill(p);
                  return (
                    <tr key={p.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'mandi', pattiId: p.id })} onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'mandi', pattiId: p.id }); }}>
                      <td>{p.number}<div className="muted" style={{ fontSize: 11.5 }}>{p.pattiDate}</div></td>
                      <td>{p.farmerName}<div className="muted" style={{ fontSize: 11.5 }}>{p.farmerVillage}</div></td>
                      <td>{formatMoney(p.grossPaise)}</td><td>{formatMoney(p.netPaise)}</td>
                      <td>{p.status === 'CANCELLED' ? '—' : formatMoney(p.duePaise ?? 0)}</td>
                      <td><span className={`pill ${pill.tone}`}>{pill.label}</span></td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}</Loaded>
    </div>
  );
}

export function PayoutsCard() {
  const load = useLoad(async () => (await tradeCalls.listMandiPayouts()) as MandiPayouts, []);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const p = load.data;
  if (!p || !p.rows?.length) return null;
  const download = async () => {
    setBusy(true); setErr(null);
    try {
      const blob = await tradeCalls.downloadMandiPayoutsFile();
      await saveBlobAs(blob, `farmer-bank-transfer-${istDay()}.csv`);
    } catch (e) { setErr(errorText(e, 'Could not make the file')); } finally { setBusy(false); }
  };
  const notBank = [...new Set(p.rows.filter((r) => r.method !== 'BANK').map((r) => r.farmerName || r.number))];
  const reason = p.upiPayout?.reason ? translate(p.upiPayout.reason) : '';
  return (
    <div className="card payouts-card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
      <div style={{ fontWeight: 600 }}>{translate('Pay the farmers')}</div>
      <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 8px' }}>{translate("Download one file of every patti still to pay and upload it in your bank's net banking. Then record each payment on its patti.")}</div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }}>
        <span className="pill success">{translateWith('By bank {0}', formatMoney(p.totals.bankPaise))}</span>
        {p.totals.upiOnlyPaise > 0 && <span className="pill warning">{translateWith('UPI only (no bank account) {0}', formatMoney(p.totals.upiOnlyPaise))}</span>}
        {p.totals.missingPaise > 0 && <span className="pill danger">{translateWith('No payout details {0}', formatMoney(p.totals.missingPaise))}</span>}
      </div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
        <button type="button" className="btn primary" disabled={busy || p.totals.bankPattis === 0} onClick={() => void download()}>
          {busy ? translate('Making the file…') : translate('Download bank transfer file')}</button>
        <button type="button" className="btn" disabled title={reason}>{translate('Pay by UPI from the patti')}</button>
        {reason && <span className="muted" style={{ fontSize: 12 }}>{reason}</span>}
      </div>
      {notBank.length > 0 && <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{translateWith("Add the bank account and IFSC on the farmer's page for: {0}", notBank.join(', '))}</div>}
      {err && <div className="error" role="alert" style={{ marginTop: 6 }}>{err}</div>}
    </div>
  );
}
