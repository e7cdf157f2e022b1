// One patti: its lots and sales, its figures, the PDF in the farmer's paper and language with the
// share panel, payments to the farmer and the cancel.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { ShareFile } from '../desk/ShareFile';
import { kgToQuintalText } from '../rules/mandi';
import { MANDI_PAY_MODES, pattiFileName, pattiPill, pattiShareText } from './pattiRules';
import { PattiFigures } from './PattiFigures';
import { MandiPayForm } from './MandiPayForm';
import { Head, PATTIS, errorText, joinDot, qty, type DeskProps } from './parts';
import type { MandiPatti } from './types';

const PAPERS = [['A4', 'A4'], ['A5', 'A5'], ['ROLL80', 'Roll 80 mm'], ['ROLL58', 'Roll 58 mm']] as const;
const LANGS = [['en', 'English'], ['hi', 'हिन्दी'], ['gu', 'ગુજરાતી']] as const;

export function PattiPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getMandiPatti(id)) as MandiPatti, [id], onSignedOut);
  const [paper, setPaper] = useState('A4');
  const [lang, setLang] = useState<string>(() => (['hi', 'gu'].includes(getLang()) ? getLang() : 'en'));
  const [asking, setAsking] = useState(false);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const act = async (fn: () => Promise<unknown>) => {
    setBusy(true); setErr(null);
    try { await fn(); load.reload(); return true; } catch (e) { setErr(errorText(e, 'Could not do that')); return false; } finally { setBusy(false); }
  };
  return (
    <div className="mandi-desk">
      <OfflineNotice what={translate(PATTIS)} serverFigures />
      <Loaded load={load}>{(p) => {
        const pill = pattiPill(p);
        const cancelled = p.status === 'CANCELLED';
        return (
          <>
            <Head title={translateWith('Patti {0}', p.number)} sub={joinDot([p.pattiDate, p.farmerName, p.farmerVillage])}
              right={<><span className={`pill ${pill.tone}`}>{pill.label}</span>
                <button type="button" className="btn" onClick={() => go({ name: 'mandi', tab: 'pattis' })}>{translate('All pattis')}</button></>} />
            {cancelled && <div className="notice" style={{ marginBottom: 10 }}>{translateWith('Cancelled: {0}', p.cancelReason ?? '')}</div>}
            <div className="patti-columns" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(340px, 1fr))', gap: 14, alignItems: 'start' }}>
              <div className="card" style={{ padding: '14px 16px', borderRadius: 14 }}>
                <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Lots and sales')}</div>
                {!p.lots?.length && <div className="muted">{translate('The lots of a cancelled patti are free again.')}</div>}
                {p.lots?.map((l) => (
                  <div key={l.id} style={{ marginBottom: 10 }}>
                    <div style={{ fontWeight: 500 }}>{translateWith('Lot {0} · {1}', l.lotNo, l.produce ?? '')}</div>
                    <div className="muted" style={{ fontSize: 11.5 }}>{joinDot([l.arrivalDate, translateWith('{0} bags', l.bags), qty(l.netQty, l.unit), l.vehicleNo])}</div>
                    {l.sales?.map((s) => (
                      <div key={s.id} className="between" style={{ fontSize: 12.5, gap: 8 }}>
                        <span>{s.buyerName} <span className="muted">{s.saleDate}</span></span>
                        <span>{`${qty(s.quantity, s.unit)} × ${formatMoney(s.ratePaise)}`}</span>
                        <span>{formatMoney(s.amountPaise)}</span>
                      </div>
                    ))}
                  </div>
                ))}
              </div>
              <div className="card" style={{ padding: '14px 16px', borderRadius: 14 }}>
                <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('The patti')}</div>
                <PattiFigures m={p} showPaid={!cancelled} x={{ ...p, commissionParts: p.commissionLines,
                  quintals: p.hamaliPerQtlPaise ? kgToQuintalText(p.hamaliKg ?? '0') : null }} />
              </div>
            </div>
            <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginTop: 14 }}>
              <div className="row" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
                <label className="field">{translate('Paper')}
                  <select value={paper} onChange={(e) => setPaper(e.target.value)}>{PAPERS.map(([k, w]) => <option key={k} value={k}>{k.startsWith('ROLL') ? translate(w) : w}</option>)}</select></label>
                <label className="field">{translate('Language of this patti')}
                  <select value={lang} onChange={(e) => setLang(e.target.value)}>{LANGS.map(([k, w]) => <option key={k} value={k}>{k === 'en' ? translate(w) : w}</option>)}</select></label>
              </div>
              <ShareFile label={translate('Patti PDF')} subject={translateWith('Patti {0}', p.number)} phone={p.farmerPhone} sms
                message={pattiShareText(p, lang)}
                getFile={async () => ({ blob: await tradeCalls.downloadMandiPattiPdf(p.id, { paper, lang }), name: pattiFileName(p.number) })}
                getLink={async () => ((await tradeCalls.linkMandiPatti(p.id, {}, { query: { paper, lang } })) as { url: string }).url} />
            </div>
            {p.canPay && (
              <MandiPayForm title={translate('Pay the farmer')} idPrefix="pay" defaultPaise={p.duePaise ?? 0} busy={busy}
                onPay={(body) => act(() => tradeCalls.payMandiPatti(p.id, body))} />
            )}
            {!!p.payments?.length && (
              <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginTop: 14 }}>
                <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Payments to the farmer')}</div>
                {p.payments.map((x) => (
                  <div key={x.id} className="between" style={{ fontSize: 12.5 }}>
                    <span>{x.paidOn} · {translate(MANDI_PAY_MODES.find((m) => m.key === x.source)?.word ?? x.source)}{x.voided ? ` · ${translate('Voided')}` : ''}</span>
                    <span>{formatMoney(x.amountPaise)}</span>
                  </div>
                ))}
                <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('Each payment is an expense entry under "Farmer payment (patti)". Void it there to take it back.')}</div>
              </div>
            )}
            <div className="row" style={{ gap: 8, marginTop: 14, flexWrap: 'wrap' }}>
              <button type="button" className="btn" onClick={() => go({ name: 'mandi', farmerId: p.contactId })}>{translate("Farmer's page")}</button>
              {p.canCancel && <button type="button" className="btn danger" onClick={() => setAsking(true)}>{translate('Cancel patti')}</button>}
            </div>
            {asking && (
              <div className="notice" role="alert" style={{ marginTop: 10 }}>
                <div>{translate('Its lots go back to sold, and the advance it recovered is free again.')}</div>
                <label className="field" style={{ marginTop: 8 }}>{translate('Why is it cancelled?')}<input autoFocus maxLength={300} value={reason} onChange={(e) => setReason(e.target.value)} /></label>
                <div className="row" style={{ gap: 8, marginTop: 8 }}>
                  <button type="button" className="btn danger" disabled={busy || !reason.trim()}
                    onClick={() => void act(() => tradeCalls.cancelMandiPatti(p.id, { reason: reason.trim() })).then((ok) => { if (ok) setAsking(false); })}>{translate('Cancel patti')}</button>
                  <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Not yet')}</button>
                </div>
              </div>
            )}
            {err && <div className="error" role="alert" style={{ marginTop: 8 }}>{err}</div>}
          </>
        );
      }}</Loaded>
    </div>
  );
}
