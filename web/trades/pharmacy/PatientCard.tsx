// The patient and doctor card of a chemist's or clinic's bill: the patient, age, doctor (with the
// shop's doctors offered) and registration number, the trade's further patient fields, and under
// them the prescription note, the licensed buyer's note, the MRP discount note, the drug warnings
// and the consultation fee's note.
import { useEffect, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { getJson } from '../../cloud/endpoints/request';
import type { TradeFieldDef } from '../fieldTypes';
import { ADVICE_TEXT, drugWarningText, type DrugWarning } from './drugWarnings';
import { CONSULT_DOCTOR_TEXT, LICENSED_BUYER_TEXT, MRP_DISCOUNT_TEXT, VALID_TILL_TEXT, type DrugLicence } from './medicineRules';

export interface PatientValues { patientName: string; patientAge: string; doctorName: string; doctorRegNo: string }
export interface DoctorChoice { name: string; regNo: string | null; source?: string }

/**
 * The doctors a bill offers: the customer's regular doctor, the shop's list, this computer's bills
 * (newest first), then the cloud's other entries; one per name, a missing number lent by another.
 */
export function doctorChoices(regular: string | null | undefined, bills: readonly { doctorName?: unknown; doctorRegNo?: unknown; createdAt?: unknown }[],
  reply: readonly DoctorChoice[]): DoctorChoice[] {
  const out: DoctorChoice[] = [];
  const add = (name: unknown, regNo: unknown) => {
    const n = typeof name === 'string' ? name.trim() : '';
    if (!n) return;
    const reg = typeof regNo === 'string' && regNo.trim() ? regNo.trim() : null;
    const at = out.find((d) => d.name.toLowerCase() === n.toLowerCase());
    if (at) { if (!at.regNo && reg) at.regNo = reg; return; }
    out.push({ name: n, regNo: reg });
  };
  add(regular, null);
  for (const d of reply) if (d.source === 'master') add(d.name, d.regNo);
  const newest = [...bills].sort((a, b) => String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')));
  for (const b of newest) add(b.doctorName, b.doctorRegNo);
  for (const d of reply) add(d.name, d.regNo);
  return out;
}

export function usePharmacyDoctors(on: boolean, online: boolean): DoctorChoice[] {
  const [list, setList] = useState<DoctorChoice[]>([]);
  useEffect(() => {
    if (!on || !online) return;
    const ask = new AbortController();
    getJson<{ items?: DoctorChoice[] }>('/pharmacy/doctors', { signal: ask.signal })
      .then((r) => { if (!ask.signal.aborted && Array.isArray(r?.items)) setList(r.items); }, () => undefined);
    return () => ask.abort();
  }, [on, online]);
  return list;
}

export function PatientCard({ value, onChange, doctors, hint, warn, onLeave, licence, mrpPct, warnings, consultNote, more }: {
  value: PatientValues; onChange: (v: PatientValues) => void; doctors: readonly DoctorChoice[];
  /** The prescription note, a warning once the clerk has left the card. */
  hint: string | null; warn: boolean; onLeave: () => void;
  licence: DrugLicence | null; mrpPct: number; warnings: readonly DrugWarning[]; consultNote: boolean; more?: ReactNode;
}) {
  const set = (k: keyof PatientValues, v: string) => {
    const next = { ...value, [k]: v };
    if (k === 'doctorName' && !value.doctorRegNo.trim()) {
      const d = doctors.find((x) => x.name.toLowerCase() === v.trim().toLowerCase());
      if (d?.regNo) next.doctorRegNo = d.regNo.toUpperCase();
    }
    onChange(next);
  };
  return (
    <section className="card inv-strip patient-card" aria-label={translate('PATIENT AND DOCTOR')}
      onBlur={(e) => { if (!e.currentTarget.contains(e.relatedTarget as Node | null)) onLeave(); }}>
      <div className="inv-sum-title">{translate('PATIENT AND DOCTOR')}</div>
      <div className="inv-strip-row" style={{ flexWrap: 'wrap', gap: 8 }}>
        <label className="field">{translate('Patient name')}
          <input value={value.patientName} maxLength={120} onChange={(e) => set('patientName', e.target.value)} /></label>
        <label className="field" style={{ width: 110 }}>{translate('Age (years)')}
          <input inputMode="numeric" value={value.patientAge} onChange={(e) => set('patientAge', e.target.value.replace(/\D/g, '').slice(0, 3))} /></label>
        <label className="field">{translate('Doctor name')}
          <input list="inv-doctors" value={value.doctorName} maxLength={120} onChange={(e) => set('doctorName', e.target.value)} /></label>
        <datalist id="inv-doctors">{doctors.map((d) => <option key={d.name} value={d.name}>{d.regNo ?? ''}</option>)}</datalist>
        <label className="field">{translate('Doctor registration no.')}
          <input value={value.doctorRegNo} maxLength={20} onChange={(e) => set('doctorRegNo', e.target.value.toUpperCase())} /></label>
      </div>
      {more}
      {hint && <div className={warn ? 'error' : 'notice'} role={warn ? 'alert' : 'status'} data-testid="rx-hint">{translate(hint)}</div>}
      {licence && !hint && (
        <div className="notice" role="status">
          {translateWith(LICENSED_BUYER_TEXT, licence.validTill ? translateWith(VALID_TILL_TEXT, licence.no, dateText(licence.validTill)) : licence.no)}
        </div>
      )}
      {mrpPct > 0 && <div className="muted">{translateWith(MRP_DISCOUNT_TEXT, mrpPct)}</div>}
      {consultNote && <div className="notice" role="status">{translate(CONSULT_DOCTOR_TEXT)}</div>}
      {warnings.length > 0 && (
        <div data-testid="drug-warnings">
          {warnings.map((w, i) => (
            <div key={i} role="alert" className={w.level === 'high' ? 'error' : 'notice'} style={w.level === 'high' ? undefined : { borderColor: 'var(--vq-warning)' }}>
              {drugWarningText(w, translateWith)}
            </div>
          ))}
          <div className="muted">{translate(ADVICE_TEXT)}</div>
        </div>
      )}
    </section>
  );
}
