// "Start a plan": the patient (a customer to bill later, or a walk-in name), for a vet the animal,
// the problem, and the visits of a first procedure when one is typed.
import { useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { istDay } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { failureText } from '../tickets/ticketRules';
import { careProcedures, createPlan } from './api';
import { CARE_WORDS, intakeBody, SPECIES, type CareSection, type IntakeForm } from './careRules';
import { VisitsFields } from './VisitsFields';
import { TkField, TkIntakeHead, TkWide } from '../tickets/TkField';

const blank = (): IntakeForm => ({
  customer: null, walkIn: '', phone: '', age: '', animalName: '', species: '', breed: '', animalAge: '', problem: '',
  procedure: '', price: '', tooth: '', firstDay: istDay(), every: '7', times: '1',
});

export function CareIntake({ section, open }: { section: CareSection; open: (r: Partial<Route>) => void }) {
  const words = CARE_WORDS[section];
  const procedures = useLoad(() => careProcedures(section), [section]);
  const list = procedures.data ?? [];
  const [form, setForm] = useState(blank);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const body = intakeBody(section, form, list);
  const put = <K extends keyof IntakeForm>(k: K, v: IntakeForm[K]) => setForm({ ...form, [k]: v });
  const text = (k: keyof IntakeForm, most: number) => (
    <input name={k} maxLength={most} value={String(form[k] ?? '')} onChange={(e) => put(k, e.target.value as never)} />
  );
  const start = async () => {
    if (!body || busy) return;
    setBusy(true);
    setError(null);
    try {
      const made = await createPlan(body, key.current);
      if (isQueuedPlaceholder(made) || !made?.id) open({});
      else open({ id: made.id });
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="tk-desk" onSubmit={(e) => { e.preventDefault(); void start(); }}>
      <TkIntakeHead title={translate('Start a plan')} back={translate('All plans')} onBack={() => open({})} what={translate(words.plans)} error={error}
        note={procedures.data && list.length === 0 ? translate('Your procedure list is empty. Add your procedures and prices on the Procedures page, or type a procedure and its price below.') : null} />
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate(words.patient)}</div>
        <div className="tk-grid">
          <TkWide>
            <DocPartyPicker value={form.customer} onChange={(p) => put('customer', p)} label={translate('Account to bill later (a customer)')} inputId="care-customer" />
          </TkWide>
          {!form.customer && <TkField label={translate('Or a walk-in name')}>{text('walkIn', 120)}</TkField>}
          <TkField label={translate('Phone')}>{text('phone', 20)}</TkField>
          {section !== 'vet' && <TkField label={translate('Age')}>{text('age', 12)}</TkField>}
          {section === 'vet' && (
            <>
              <TkField label={translate("Animal's name")}>{text('animalName', 80)}</TkField>
              <TkField label={translate('Kind of animal')}>
                <select name="species" value={form.species} onChange={(e) => put('species', e.target.value)}>
                  <option value="">{translate('Pick one')}</option>
                  {SPECIES.map((s) => <option key={s.value} value={s.value}>{translate(s.word)}</option>)}
                </select>
              </TkField>
              <TkField label={translate('Breed')}>{text('breed', 60)}</TkField>
              <TkField label={translate("Animal's age")}>{text('animalAge', 12)}</TkField>
            </>
          )}
          <TkField label={translate('Problem')}>{text('problem', 300)}</TkField>
        </div>
      </div>
      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translate('Plan the visits')}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>{translate('Leave the procedure empty to plan the visits later.')}</div>
        <VisitsFields section={section} form={form} set={(v) => setForm({ ...form, ...v })} procedures={list} />
      </div>
      <div><button type="submit" className="btn primary" disabled={!body || busy}>{translate('Start the plan')}</button></div>
    </form>
  );
}
