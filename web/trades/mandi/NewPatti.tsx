// A new patti for one farmer: his sold lots ticked, the advance to take back and the deductions;
// the cloud works the patti out as the agent types, and makes it once its figures cover every
// ticked lot without a problem.
import { useEffect, useMemo, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { signedRupees } from '../desk/amounts';
import { DEDUCTIONS_INVALID, PATTI_HEADS, advanceOf, parseDeductions, type DeductionRow } from './pattiRules';
import { PattiFigures } from './PattiFigures';
import { Head, PATTIS, errorText, qty, type DeskProps } from './parts';
import type { MandiFarmer, PattiPreview } from './types';

export function NewPatti({ farmerId, go, onSignedOut }: DeskProps & { farmerId: string }) {
  const load = useLoad(async () => (await tradeCalls.getMandiFarmer(farmerId)) as MandiFarmer, [farmerId], onSignedOut);
  return (
    <div className="mandi-desk">
      <OfflineNotice what={translate(PATTIS)} serverFigures />
      <Loaded load={load}>{(f) => <PattiForm farmer={f} farmerId={farmerId} go={go} />}</Loaded>
    </div>
  );
}

let rowSeq = 0;
const newRow = (key: DeductionRow['key'], head: string): DeductionRow => ({ id: `d${++rowSeq}`, key, head, rate: '', amount: '' });

function PattiForm({ farmer, farmerId, go }: { farmer: MandiFarmer; farmerId: string; go: DeskProps['go'] }) {
  const lots = farmer.lotsToSettle ?? [];
  const [ticked, setTicked] = useState<Set<string>>(() => new Set(lots.map((l) => l.id)));
  const [unsold, setUnsold] = useState<'CARRY' | 'RETURN'>('CARRY');
  const [day, setDay] = useState(() => istDay());
  const [advance, setAdvance] = useState('');
  const [rows, setRows] = useState<DeductionRow[]>([]);
  const [notes, setNotes] = useState('');
  const [preview, setPreview] = useState<PattiPreview | null>(null);
  const [previewErr, setPreviewErr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const asked = useRef(0);
  const cancel = () => go({ name: 'mandi', farmerId });

  const deductions = parseDeductions(rows);
  const advancePaise = advanceOf(advance);
  const partSold = lots.some((l) => ticked.has(l.id) && l.status === 'PART_SOLD');
  const payload = useMemo(() => {
    if (deductions === null || advancePaise === null || ticked.size === 0) return null;
    const p: Record<string, unknown> = { contactId: farmerId, lotIds: lots.filter((l) => ticked.has(l.id)).map((l) => l.id), pattiDate: day, advanceRecoveredPaise: advancePaise };
    if (deductions.length) p.deductions = deductions;
    if (notes.trim()) p.notes = notes.trim();
    if (partSold && unsold === 'RETURN') p.unsoldPart = 'RETURN';
    return p;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [JSON.stringify(deductions), advancePaise, [...ticked].join(), day, notes, unsold, partSold]);
  const key = payload ? JSON.stringify(payload) : null;

  useEffect(() => {
    const n = ++asked.current;
    if (!payload) { setPreview(null); return undefined; }
    const t = setTimeout(() => {
      tradeCalls.previewMandiPattis(payload).then((r) => { if (n === asked.current) { setPreview(r as PattiPreview); setPreviewErr(null); } })
        .catch((e) => { if (n === asked.current) { setPreview(null); setPreviewErr(errorText(e, 'Could not work the patti out')); } });
    }, 300);
    return () => clearTimeout(t);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const fresh = preview && payload && key === JSON.stringify(payload) ? preview : null;
  const canMake = !!payload && !!fresh && fresh.lots.length === ticked.size && fresh.problems.length === 0;
  const make = async () => {
    if (!canMake || busy) return;
    setBusy(true); setErr(null);
    try {
      const r = (await tradeCalls.createMandiPatti(payload)) as { id: string };
      go({ name: 'mandi', pattiId: r.id });
    } catch (e) { setErr(errorText(e, 'Could not make the patti')); setBusy(false); }
  };
  const setRow = (id: string, change: Partial<DeductionRow>) => setRows((rs) => rs.map((r) => (r.id === id ? { ...r, ...change } : r)));
  const used = new Set(rows.map((r) => r.key).filter(Boolean));

  if (lots.length === 0) {
    return (<>
      <Head title={translateWith('Patti for {0}', farmer.name)} right={<button type="button" className="btn" onClick={cancel}>{translate('Cancel')}</button>} />
      <div className="notice">{translate('This farmer has no sold lot waiting for a patti.')}</div>
    </>);
  }
  const suggested = fresh?.suggestedAdvancePaise ?? 0;
  return (
    <div className="new-patti">
      <Head title={translateWith('Patti for {0}', farmer.name)} right={<button type="button" className="btn" onClick={cancel}>{translate('Cancel')}</button>} />
      <div className="patti-columns" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(340px, 1fr))', gap: 14, alignItems: 'start' }}>
        <div>
          <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
            <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Lots in this patti')}</div>
            {lots.map((l) => (
              <label key={l.id} className="row" style={{ gap: 10, alignItems: 'flex-start', padding: '6px 0' }}>
                <input type="checkbox" checked={ticked.has(l.id)} aria-label={translateWith('Put lot {0} in this patti', l.lotNo)}
                  onChange={(e) => setTicked((s) => { const n = new Set(s); if (e.target.checked) n.add(l.id); else n.delete(l.id); return n; })} />
                <span style={{ flex: 1 }}>{translateWith('Lot {0}', l.lotNo)} <span className="muted">{l.arrivalDate} · {l.produce}</span>
                  <div className="muted" style={{ fontSize: 11.5 }}>{qty(l.soldQty ?? l.netQty, l.unit)}
                    {l.status === 'PART_SOLD' && <> · {translateWith(unsold === 'RETURN' ? '{0} {1} unsold goes back to the farmer' : '{0} {1} unsold stays on the yard as a new lot', l.leftQty ?? '', l.unit ?? '')}</>}</div></span>
                <span>{formatMoney(l.saleValuePaise ?? 0)}</span>
              </label>
            ))}
          </div>
          {partSold && (
            <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
              <div style={{ fontWeight: 600 }}>{translate('The unsold part')}</div>
              <label className="row" style={{ gap: 6 }}><input type="radio" checked={unsold === 'CARRY'} onChange={() => setUnsold('CARRY')} />{translate('Keep it on the yard as a new lot')}</label>
              <label className="row" style={{ gap: 6 }}><input type="radio" checked={unsold === 'RETURN'} onChange={() => setUnsold('RETURN')} />{translate('Send it back to the farmer')}</label>
              <div className="muted" style={{ fontSize: 12 }}>{translate('This patti pays for what was sold. The rest is still the farmer\u2019s.')}</div>
            </div>
          )}
          <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14, display: 'grid', gap: 10 }}>
            <label className="field">{translate('Patti date')}<input type="date" value={day} onChange={(e) => setDay(e.target.value)} /></label>
            <label className="field">{translate('Advance to recover (₹)')}
              <input name="advance" inputMode="decimal" value={advance} aria-invalid={advancePaise === null || undefined} onChange={(e) => setAdvance(e.target.value)} />
              <span className={advancePaise === null ? 'error' : 'muted'} style={{ fontSize: 11.5 }}>{translateWith('{0} of advances is left to recover', formatMoney(farmer.advanceLeftPaise ?? 0))}</span></label>
            <div>
              <div style={{ fontWeight: 600 }}>{translate('Deductions from the farmer')}</div>
              <div className="muted" style={{ fontSize: 12, marginBottom: 6 }}>{translate('Dalali, kasar, cash discount, bardana, cartage, interest or your own. On each line type a percent of the sale value or an amount in rupees.')}</div>
              {rows.map((r) => (
                <div key={r.id} className="deduction-row" style={{ display: 'grid', gridTemplateColumns: 'minmax(120px, 1.3fr) minmax(100px, 1fr) minmax(100px, 1fr) auto', gap: 8, alignItems: 'end', marginBottom: 8 }}>
                  {r.key ? <span style={{ fontWeight: 500, paddingBottom: 10 }}>{translate(r.head)}</span>
                    : <label className="field">{translate('For what')}<input maxLength={40} placeholder={translate('e.g. Unloading')} value={r.head} onChange={(e) => setRow(r.id, { head: e.target.value })} /></label>}
                  <label className="field">{translate('Percent of the sale value')}<input inputMode="decimal" value={r.rate} onChange={(e) => setRow(r.id, { rate: e.target.value, amount: '' })} /></label>
                  <label className="field">{translate('Amount (₹)')}<input inputMode="decimal" value={r.amount} onChange={(e) => setRow(r.id, { amount: e.target.value, rate: '' })} /></label>
                  <button type="button" className="btn link" style={{ paddingBottom: 10 }} onClick={() => setRows((rs) => rs.filter((x) => x.id !== r.id))}>{translate('Remove')}</button>
                </div>
              ))}
              {deductions === null && <div className="error" style={{ fontSize: 12 }}>{translate(DEDUCTIONS_INVALID)}</div>}
              <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
                {PATTI_HEADS.filter((h) => !used.has(h.key)).map((h) => (
                  <button key={h.key} type="button" className="btn" onClick={() => setRows((rs) => [...rs, newRow(h.key, h.word)])}>{`+ ${translate(h.word)}`}</button>
                ))}
                <button type="button" className="btn" onClick={() => setRows((rs) => [...rs, newRow(null, '')])}>{translate('+ Other deduction')}</button>
              </div>
            </div>
            <label className="field">{translate('Notes')}<textarea rows={2} maxLength={500} value={notes} onChange={(e) => setNotes(e.target.value)} /></label>
          </div>
        </div>
        <div className="card" style={{ padding: '14px 16px', borderRadius: 14 }}>
          <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('The patti')}</div>
          {fresh ? (
            <>
              <PattiFigures m={fresh.figures} showPaid={false} x={{ ...fresh, quintals: fresh.hamaliQtl }} />
              {fresh.problems.length > 0 && <div className="error" style={{ marginTop: 6 }}>{fresh.problems.map((p) => translate(p)).join(' · ')}</div>}
              {(fresh.creditPass?.totalPaise ?? 0) > 0 && (
                <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translateWith('The other deductions include {0} of buyers\u2019 credit notes passed on to this farmer: {1}',
                  formatMoney(fresh.creditPass!.totalPaise), fresh.creditPass!.items.map((c) => `${c.creditNoteNumber} ${formatMoney(c.amountPaise)}`).join(', '))}</div>
              )}
              {suggested > 0 && suggested !== advancePaise && (
                <button type="button" className="btn" style={{ marginTop: 8 }} onClick={() => setAdvance(signedRupees(suggested))}>
                  {translateWith('Take back {0} of the advance', formatMoney(suggested))}</button>
              )}
            </>
          ) : previewErr ? <div className="error">{previewErr}</div> : <div className="muted" style={{ fontSize: 12.5 }}>…</div>}
          {err && <div className="error" role="alert" style={{ marginTop: 8 }}>{err}</div>}
          <button type="button" className="btn primary" style={{ marginTop: 12 }} disabled={!canMake || busy} onClick={() => void make()}>
            {busy ? translate('Working…') : translate('Make the patti')}</button>
        </div>
      </div>
    </div>
  );
}
