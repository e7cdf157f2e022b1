// The vehicle block of a workshop's job form: km reading and fuel, insurance and pick-up, the damage
// already on the vehicle, and the labour warranty with the next service. Each piece takes the
// block's draft (or its part) and hands back the changed copy.
import { useId } from 'react';
import { translate } from '../../i18n/translate';
import {
  CLAIM_TYPES, DAMAGE_AREAS, DAMAGE_KINDS, FUEL_LEVELS, MAX_DAMAGE_MARKS, MAX_DAMAGE_NOTE, NO_CLAIM, NO_FUEL, NO_PICKUP, PICKUP_DROPS,
  insuranceProblem, newDamageMark, parseKm, KM_PROBLEM, warrantyProblem,
  type DamageMark, type VehicleDraft, type WarrantyDraft,
} from './intake';
import './garage.css';

type Change<T> = { value: T; onChange: (v: T) => void; disabled?: boolean };

function TextBox({ label, value, onChange, max, placeholder, hint, disabled, inputMode }: {
  label: string; value: string; onChange: (v: string) => void; max: number; placeholder?: string; hint?: string; disabled?: boolean;
  inputMode?: 'numeric' | 'decimal';
}) {
  const id = useId();
  return (
    <label className="field" htmlFor={id}>
      <span className="field-label">{label}</span>
      <input id={id} value={value} maxLength={max} placeholder={placeholder} disabled={disabled} inputMode={inputMode}
        aria-describedby={hint ? `${id}-hint` : undefined} onChange={(e) => onChange(e.target.value)} />
      {hint && <span id={`${id}-hint`} className="muted gr-hint">{hint}</span>}
    </label>
  );
}

function Pick<T extends string>({ label, value, onChange, options, none, disabled }: {
  label: string; value: T | ''; onChange: (v: T | '') => void; options: readonly { value: T; label: string }[]; none: string; disabled?: boolean;
}) {
  return (
    <label className="field">
      <span className="field-label">{label}</span>
      <select value={value} disabled={disabled} onChange={(e) => onChange(e.target.value as T | '')}>
        <option value="">{translate(none)}</option>
        {options.map((o) => <option key={o.value} value={o.value}>{translate(o.label)}</option>)}
      </select>
    </label>
  );
}

/** "Km reading", "Fuel in the tank", the insurer and the claim number. */
export function VehicleFields({ value: v, onChange, disabled }: Change<VehicleDraft>) {
  const set = (part: Partial<VehicleDraft>) => onChange({ ...v, ...part });
  const bad = parseKm(v.kmReading) === 'bad';
  return (
    <div className="gr-grid">
      <div>
        <TextBox label={translate('Km reading')} value={v.kmReading} max={9} placeholder={translate('e.g. 45210')} inputMode="numeric"
          disabled={disabled} onChange={(t) => set({ kmReading: t })} />
        {bad && <div className="error gr-hint" role="alert">{translate(KM_PROBLEM)}</div>}
      </div>
      <Pick label={translate('Fuel in the tank')} value={v.fuelLevel} options={FUEL_LEVELS} none={NO_FUEL} disabled={disabled}
        onChange={(f) => set({ fuelLevel: f })} />
      <TextBox label={translate('Insurance company')} value={v.insurerName} max={100} placeholder={translate('Only for an insurance job')}
        disabled={disabled} onChange={(t) => set({ insurerName: t })} />
      <TextBox label={translate('Insurance claim no.')} value={v.insuranceClaimNo} max={40} disabled={disabled} onChange={(t) => set({ insuranceClaimNo: t })} />
    </div>
  );
}

/** Make, year, claim type, policy, surveyor, the insurer's share and pick-up; its problem in red under it. */
export function VehicleInsuranceFields({ value: v, onChange, disabled }: Change<VehicleDraft>) {
  const set = (part: Partial<VehicleDraft>) => onChange({ ...v, ...part });
  const { problem } = insuranceProblem(v);
  return (
    <div>
      <div className="gr-grid">
        <TextBox label={translate('Make')} value={v.vehicleMake} max={40} disabled={disabled} onChange={(t) => set({ vehicleMake: t })} />
        <TextBox label={translate('Year')} value={v.vehicleYear} max={4} placeholder={translate('e.g. 2019')} inputMode="numeric" disabled={disabled}
          onChange={(t) => set({ vehicleYear: t })} />
        <Pick label={translate('Claim type')} value={v.claimType} options={CLAIM_TYPES} none={NO_CLAIM} disabled={disabled} onChange={(c) => set({ claimType: c })} />
        <TextBox label={translate('Policy no.')} value={v.policyNo} max={40} disabled={disabled} onChange={(t) => set({ policyNo: t })} />
        <TextBox label={translate('Surveyor')} value={v.surveyorName} max={80} placeholder={translate("The insurer's surveyor")} disabled={disabled}
          onChange={(t) => set({ surveyorName: t })} />
        <TextBox label={translate('Insurer pays (₹)')} value={v.insurerShare} max={15} placeholder={translate('Its share of the bill')} inputMode="decimal"
          hint={translate('Shown and printed. The customer pays the rest of the bill.')} disabled={disabled} onChange={(t) => set({ insurerShare: t })} />
        <Pick label={translate('Pick-up and drop')} value={v.pickupDrop} options={PICKUP_DROPS} none={NO_PICKUP} disabled={disabled}
          onChange={(p) => set({ pickupDrop: p })} />
        <TextBox label={translate('Pick-up / drop address')} value={v.pickupAddress} max={200} disabled={disabled} onChange={(t) => set({ pickupAddress: t })} />
      </div>
      {problem && <div className="error" role="alert">{problem}</div>}
    </div>
  );
}

/** "Damage the vehicle already has": a row per mark, at most 30. */
export function DamageMarksEditor({ value, onChange, disabled }: Change<DamageMark[]>) {
  const put = (i: number, part: Partial<DamageMark>) => onChange(value.map((m, j) => (j === i ? { ...m, ...part } : m)));
  return (
    <div className="gr-block">
      <div className="gr-block-title">{translate('Damage the vehicle already has')}</div>
      {value.length === 0 && <div className="muted">{translate('No marks written down. Add each scratch or dent you see when the vehicle comes in.')}</div>}
      {value.map((m, i) => (
        <div key={i} className="gr-mark" data-mark={i}>
          <label className="field"><span className="field-label">{translate('Where on the vehicle')}</span>
            <select value={m.area} disabled={disabled} onChange={(e) => put(i, { area: e.target.value as DamageMark['area'] })}>
              {DAMAGE_AREAS.map((a) => <option key={a.value} value={a.value}>{translate(a.label)}</option>)}
            </select></label>
          <label className="field"><span className="field-label">{translate('What kind of mark')}</span>
            <select value={m.kind} disabled={disabled} onChange={(e) => put(i, { kind: e.target.value as DamageMark['kind'] })}>
              {DAMAGE_KINDS.map((k) => <option key={k.value} value={k.value}>{translate(k.label)}</option>)}
            </select></label>
          <label className="field gr-mark-note"><span className="field-label">{translate('Note')}</span>
            <input value={m.note ?? ''} maxLength={MAX_DAMAGE_NOTE} placeholder={translate('e.g. small, near the left light')} disabled={disabled}
              onChange={(e) => put(i, { note: e.target.value })} /></label>
          <button type="button" className="btn" disabled={disabled} onClick={() => onChange(value.filter((_, j) => j !== i))}>{translate('Remove')}</button>
        </div>
      ))}
      <button type="button" className="btn" disabled={disabled || value.length >= MAX_DAMAGE_MARKS}
        onClick={() => onChange([...value, newDamageMark()])}>{translate('+ Add a mark')}</button>
    </div>
  );
}

/** The labour warranty and the next service; the first problem in red under the boxes. */
export function WarrantyFields({ value: w, onChange, disabled }: Change<WarrantyDraft>) {
  const set = (part: Partial<WarrantyDraft>) => onChange({ ...w, ...part });
  const { problem } = warrantyProblem(w);
  return (
    <div className="gr-block">
      <div className="gr-grid">
        <TextBox label={translate('Labour warranty (days)')} value={w.days} max={7} inputMode="numeric" disabled={disabled}
          hint={translate('e.g. 30, counted from the day it is handed back')} onChange={(t) => set({ days: t })} />
        <TextBox label={translate('Labour warranty (km)')} value={w.km} max={7} inputMode="numeric" disabled={disabled}
          hint={translate('e.g. 1000; the first of days or km ends it')} onChange={(t) => set({ km: t })} />
        <TextBox label={translate('Next service after (km)')} value={w.nextKm} max={7} inputMode="numeric" disabled={disabled}
          placeholder={translate('e.g. 5000')} onChange={(t) => set({ nextKm: t })} />
        <TextBox label={translate('Next service after (months)')} value={w.nextMonths} max={7} inputMode="numeric" disabled={disabled}
          placeholder={translate('e.g. 6')} onChange={(t) => set({ nextMonths: t })} />
      </div>
      {problem && <div className="error" role="alert">{problem}</div>}
    </div>
  );
}

/** The whole block as one piece: what the job form shows for the automobile trade. */
export function VehicleBlock({ value, onChange, disabled }: Change<VehicleDraft>) {
  return (
    <div className="gr-vehicle">
      <VehicleFields value={value} onChange={onChange} disabled={disabled} />
      <VehicleInsuranceFields value={value} onChange={onChange} disabled={disabled} />
      <DamageMarksEditor value={value.damageMarks} onChange={(damageMarks) => onChange({ ...value, damageMarks })} disabled={disabled} />
      <WarrantyFields value={value.warranty} onChange={(warranty) => onChange({ ...value, warranty })} disabled={disabled} />
    </div>
  );
}
