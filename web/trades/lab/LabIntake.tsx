// "Take a sample": the patient (a customer to bill later, or a walk-in name), the tests ticked from
// the test list or typed one-off with their price, and notes.
import { useRef, useState, type KeyboardEvent } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { TkField, TkIntakeHead, TkWide } from '../tickets/TkField';
import { failureText } from '../tickets/ticketRules';
import { createSample, labTests } from './api';
import { findTests, GENDERS, intakeBody, oneOffOf, type IntakeForm } from './labRules';

const blank = (): IntakeForm => ({ customer: null, walkIn: '', age: '', gender: '', phone: '', referredBy: '', notes: '', picked: [], oneOffs: [] });

export function LabIntake({ open }: { open: (r: Partial<Route>) => void }) {
  const tests = useLoad(labTests, []);
  const list = tests.data ?? [];
  const [form, setForm] = useState(blank);
  const [find, setFind] = useState('');
  const [oneName, setOneName] = useState('');
  const [onePrice, setOnePrice] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const body = intakeBody(form);
  const oneOff = oneOffOf(oneName, onePrice, form);
  const put = <K extends keyof IntakeForm>(k: K, v: IntakeForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const text = (k: 'walkIn' | 'age' | 'phone' | 'referredBy' | 'notes', most: number) => (
    <input name={k} maxLength={most} value={form[k]} onChange={(e) => put(k, e.target.value)} />
  );
  const addOneOff = () => {
    if (!oneOff) return;
    put('oneOffs', [...form.oneOffs, oneOff]);
    setOneName('');
    setOnePrice('');
  };
  // Enter in the one-off inputs adds the test rather than taking the sample.
  const addOnEnter = (e: KeyboardEvent) => { if (e.key === 'Enter') { e.preventDefault(); addOneOff(); } };
  const tick = (name: string, on: boolean) => put('picked', on ? [...form.picked, name] : form.picked.filter((n) => n !== name));
  const take = async () => {
    if (!body || busy) return;
    setBusy(true);
    setError(null);
    try {
      const made = await createSample(body, key.current);
      if (isQueuedPlaceholder(made) || !made?.id) open({});
      else open({ id: made.id });
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="tk-desk" onSubmit={(e) => { e.preventDefault(); void take(); }}>
      <TkIntakeHead title={translate('Take a sample')} back={translate('All samples')} onBack={() => open({})} what={translate('Lab samples')} error={error}
        note={tests.data && list.length === 0 ? translate('Your test list is empty. Add your tests and prices on the Test list page, or type a test and its price below.') : null} />
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Patient')}</div>
        <div className="tk-grid">
          <TkWide>
            <DocPartyPicker value={form.customer} onChange={(p) => put('customer', p)} label={translate('Patient (a customer, to bill later)')} inputId="lab-customer" />
          </TkWide>
          {!form.customer && <TkField label={translate("Or a walk-in patient's name")}>{text('walkIn', 120)}</TkField>}
          <TkField label={translate('Age')}>{text('age', 12)}</TkField>
          <TkField label={translate('Sex')}>
            <select name="gender" value={form.gender} onChange={(e) => put('gender', e.target.value)}>
              {GENDERS.map((g) => <option key={g.value} value={g.value}>{translate(g.word)}</option>)}
            </select>
          </TkField>
          <TkField label={translate('Phone')}>{text('phone', 20)}</TkField>
          <TkField label={translate('Referred by (doctor)')}>{text('referredBy', 120)}</TkField>
        </div>
      </div>
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Tests')}</div>
        {list.length > 0 && (
          <>
            <div className="tk-grid" style={{ marginBottom: 10 }}>
              <TkField label={translate('Find a test')}><input type="search" name="findTest" value={find} onChange={(e) => setFind(e.target.value)} /></TkField>
            </div>
            <div className="lab-picks" data-test-list>
              {findTests(list, find).map((t) => (
                <label key={t.name} className="row" style={{ gap: 8, alignItems: 'center' }}>
                  <input type="checkbox" checked={form.picked.includes(t.name)} onChange={(e) => tick(t.name, e.target.checked)} />
                  <span>{t.name}<span className="muted">{`${t.sample ? ` · ${t.sample}` : ''} · ${formatMoney(t.ratePaise)}`}</span></span>
                </label>
              ))}
            </div>
          </>
        )}
        {form.oneOffs.length > 0 && (
          <ul className="lab-oneoffs" data-one-offs>
            {form.oneOffs.map((o) => (
              <li key={o.name} className="row" style={{ gap: 8, alignItems: 'center' }}>
                <span>{`${o.name} · ${formatMoney(o.ratePaise)}`}</span>
                <button type="button" className="btn link" onClick={() => put('oneOffs', form.oneOffs.filter((x) => x !== o))}>{translate('Remove')}</button>
              </li>
            ))}
          </ul>
        )}
        <div className="tk-grid" style={{ marginTop: 10 }}>
          <TkField label={translate('A test not in the list')}>
            <input name="oneName" maxLength={80} value={oneName} onChange={(e) => setOneName(e.target.value)} onKeyDown={addOnEnter} />
          </TkField>
          <TkField label={translateWith('Price ({0})', currencySymbol())}>
            <input name="onePrice" inputMode="decimal" value={onePrice} onChange={(e) => setOnePrice(e.target.value)} onKeyDown={addOnEnter} />
          </TkField>
          <div>
            <button type="button" className="btn" disabled={!oneOff} onClick={addOneOff}>{translate('Add this test')}</button>
          </div>
          <TkField label={translate('Notes')}>{text('notes', 200)}</TkField>
        </div>
      </div>
      <div><button type="submit" className="btn primary" disabled={!body || busy}>{translate('Take the sample')}</button></div>
    </form>
  );
}
