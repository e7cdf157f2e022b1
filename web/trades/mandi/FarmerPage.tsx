// One farmer's account with the agent: where his payouts go, what is owed either way, his advances
// with their vouchers, his lots waiting for a patti, his pattis and his whole khata.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { PartyCard } from '../../parties/PartyForms';
import { OfflineNotice } from '../desk/OfflineNotice';
import { ShareFile } from '../desk/ShareFile';
import { Head, PATTIS, errorText, joinDot, qty, type DeskProps } from './parts';
import { MandiPayForm } from './MandiPayForm';
import { pattiPill } from './pattiRules';
import { farmerFigures, khataKindWord, payoutLine, signedMoney, voucherFileName, voucherMessage } from './farmerRules';
import type { MandiFarmer } from './types';

const LANGS = [['en', 'English'], ['hi', 'हिन्दी'], ['gu', 'ગુજરાતી']] as const;
const CARD = { padding: '14px 16px', borderRadius: 14, marginTop: 14 } as const;

function AdvanceVoucherShare({ a, farmer }: { a: NonNullable<MandiFarmer['advances']>[number]; farmer: MandiFarmer }) {
  const [open, setOpen] = useState(false);
  const [lang, setLang] = useState<string>(() => (['hi', 'gu'].includes(getLang()) ? getLang() : 'en'));
  if (!open) return <button type="button" className="btn link" onClick={() => setOpen(true)}>{translate('Voucher')}</button>;
  return (
    <div style={{ marginTop: 8 }}>
      <label className="field" style={{ maxWidth: 260, marginBottom: 8 }}>{translate('Language of this voucher')}
        <select value={lang} onChange={(e) => setLang(e.target.value)}>{LANGS.map(([k, w]) => <option key={k} value={k}>{k === 'en' ? translate(w) : w}</option>)}</select></label>
      <ShareFile label={translate('Voucher PDF')} subject={translateWith('Advance voucher {0}', a.reference)} phone={farmer.phone} sms
        message={voucherMessage(a.reference, farmer.name, a.amountPaise, a.givenOn)}
        getFile={async () => ({ blob: await tradeCalls.downloadMandiAdvancePdf(a.id, { lang }), name: voucherFileName(a.reference) })} />
    </div>
  );
}

export function FarmerPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getMandiFarmer(id)) as MandiFarmer, [id], onSignedOut);
  const [editing, setEditing] = useState(false);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const act = async (fn: () => Promise<unknown>, fallback: string) => {
    setBusy(true); setErr(null);
    try { await fn(); load.reload(); return true; } catch (e) { setErr(errorText(e, fallback)); return false; } finally { setBusy(false); }
  };
  return (
    <div className="mandi-desk">
      <OfflineNotice what={translate(PATTIS)} />
      <Loaded load={load}>{(f) => {
        const payout = payoutLine(f.payout);
        const khata = f.khata?.entries ?? [];
        return (
          <>
            <Head title={f.name} sub={joinDot([f.village, f.phone]) || translate('Farmer')}
              right={<>
                <button type="button" className="btn" onClick={() => go({ name: 'mandi', tab: 'pattis' })}>{translate('All pattis')}</button>
                <button type="button" className="btn" onClick={() => setEditing((v) => !v)}>{translate('Edit his details')}</button>
                {f.lotsToSettle.length > 0 && <button type="button" className="btn primary" onClick={() => go({ name: 'mandi', farmerId: id, mode: 'patti' })}>{translate('+ Make a patti')}</button>}
              </>} />
            <div className="muted farmer-payout" style={{ fontSize: 12.5, marginBottom: 10 }}>{payout ?? translate('No bank or UPI details saved for him yet.')}</div>
            {editing && <PartyCard id={id} onClose={() => setEditing(false)} onChanged={load.reload} />}
            <div className="card" style={{ padding: '14px 16px', borderRadius: 14 }}>
              <dl className="farmer-figures" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(190px, 1fr))', gap: '8px 16px', margin: 0 }}>
                {farmerFigures(f).map(([k, v]) => <div key={k}><dt className="muted" style={{ fontSize: 11.5 }}>{k}</dt><dd style={{ margin: 0, fontWeight: 600 }} data-figure={k}>{v}</dd></div>)}
              </dl>
            </div>
            <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(320px, 1fr))', gap: 14 }}>
              <div className="card" style={CARD}>
                <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Lots waiting for a patti')}</div>
                {f.lotsToSettle.length ? f.lotsToSettle.map((l) => (
                  <button key={l.id} type="button" className="between list-row" style={{ width: '100%', textAlign: 'left', gap: 10 }} onClick={() => go({ name: 'mandi', id: l.id })}>
                    <span>{translateWith('Lot {0} · {1}', l.lotNo, l.produce ?? '')}
                      <span className="muted" style={{ fontSize: 12 }}> {joinDot([l.arrivalDate, qty(l.soldQty, l.unit)])}</span></span>
                    <span>{formatMoney(l.saleValuePaise ?? 0)}</span>
                  </button>)) : <div className="muted">{translate('None.')}</div>}
              </div>
              <div className="card" style={CARD}>
                <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Pattis')}</div>
                {f.pattis?.length ? f.pattis.map((p) => {
                  const pill = pattiPill(p);
                  return (
                    <button key={p.id} type="button" className="between list-row" style={{ width: '100%', textAlign: 'left', gap: 10 }} onClick={() => go({ name: 'mandi', pattiId: p.id })}>
                      <span>{p.number} <span className="muted" style={{ fontSize: 12 }}>{p.pattiDate}</span></span>
                      <span className="row" style={{ gap: 8 }}>{formatMoney(p.netPaise)}<span className={`pill ${pill.tone}`}>{pill.label}</span></span>
                    </button>);
                }) : <div className="muted">{translate('None yet.')}</div>}
              </div>
            </div>
            <div className="card" style={CARD}>
              <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Advances')}</div>
              {f.advances?.length ? f.advances.map((a) => (
                <div key={a.id} className="farmer-advance" style={{ padding: '6px 0', borderBottom: '1px solid var(--line, #eee)' }}>
                  <div className="between" style={{ gap: 10 }}>
                    <span>{joinDot([a.givenOn, a.reference, a.notes])}</span>
                    <span className="row" style={{ gap: 10 }}><strong>{formatMoney(a.amountPaise)}</strong></span>
                  </div>
                  <AdvanceVoucherShare a={a} farmer={f} />
                </div>)) : <div className="muted">{translate('No advance given.')}</div>}
            </div>
            <MandiPayForm title={translate('Give an advance')} button={translate('Record the advance')} idPrefix="advance" defaultPaise={0} busy={busy}
              note={translate('An advance is an expense entry under "Farmer advance"; recover it on a later patti.')}
              onPay={(body) => act(() => tradeCalls.addMandiFarmerAdvance(id, body), 'Could not record the advance')} />
            {f.earlier?.canPay && (
              <MandiPayForm key={f.earlier.remainingPaise} title={translate('Pay his earlier balance')} idPrefix="earlier" defaultPaise={f.earlier.remainingPaise} busy={busy}
                onPay={(body) => act(() => tradeCalls.addMandiFarmerEarlierPayment(id, body), 'Could not record the payment')} />
            )}
            {err && <div className="error" role="alert" style={{ marginTop: 8 }}>{err}</div>}
            {khata.length > 0 && (
              <div className="card" style={CARD}>
                <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('His khata')}</div>
                <div style={{ overflowX: 'auto' }}>
                  <table className="table farmer-khata" style={{ width: '100%' }}>
                    <thead><tr><th>{translate('Date')}</th><th>{translate('Entry')}</th><th style={{ textAlign: 'right' }}>{translate('Amount')}</th><th style={{ textAlign: 'right' }}>{translate('Balance')}</th></tr></thead>
                    <tbody>{khata.map((e, i) => (
                      <tr key={i} data-kind={e.kind}>
                        <td>{e.date}</td>
                        <td>{khataKindWord(e.kind)}{e.ref ? <div className="muted" style={{ fontSize: 11.5 }}>{e.ref}</div> : null}</td>
                        <td style={{ textAlign: 'right' }} data-amount={e.amountPaise}>{signedMoney(e.amountPaise)}</td>
                        <td style={{ textAlign: 'right' }} data-balance={e.balancePaise}>{signedMoney(e.balancePaise)}</td>
                      </tr>))}</tbody>
                  </table>
                </div>
                <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('Plus means you owe him; minus means he owes you.')}</div>
              </div>
            )}
          </>
        );
      }}</Loaded>
    </div>
  );
}
