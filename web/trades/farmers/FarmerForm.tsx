// The quick form a desk that buys from farmers opens from its farmer field: saved in the cloud when
// online (and kept here at once), else made here as a pending supplier that the sync sends later.
// The account number goes by its own request after the party exists, so it waits for the line.
import { useState, type ReactNode } from 'react';
import { createContact, setPayoutAccount } from '../../cloud/endpoints/contacts';
import { markText, translate } from '../../i18n/translate';
import { todayLocal } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { saveNew, SidePanel } from '../../billing/editor/QuickAdd';
import { EMPTY_FARMER, FARMER_LIMITS, farmerCanSave, farmerParty, farmerProblems, type FarmerFields } from './farmerRules';

export const ACCOUNT_NOT_SAVED = markText('The farmer was saved, but the account number was not. Add it on his supplier page.');

export interface FarmerFormProps { name?: string; onDone: (party: Record<string, unknown>) => void; onClose: () => void }

function Field({ label, hint, bad, children }: { label: string; hint?: string | null; bad?: boolean; children: ReactNode }) {
  return (
    <label className="field">
      {label}
      {children}
      {hint && <span className={bad ? 'error' : 'muted'} style={{ fontSize: 11.5 }}>{hint}</span>}
    </label>
  );
}

export function FarmerForm({ name = '', onDone, onClose }: FarmerFormProps) {
  const online = useOnline();
  const [f, setF] = useState<FarmerFields>({ ...EMPTY_FARMER, name });
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  // Offline the account field is shut, so what it holds neither blocks nor rides along.
  const checked = online ? f : { ...f, account: '' };
  const bad = farmerProblems(checked);
  const canSave = farmerCanSave(checked);
  const set = (k: keyof FarmerFields) => (e: { target: { value: string } }) => {
    const v = k === 'ifsc' ? e.target.value.toUpperCase() : e.target.value;
    setF((o) => ({ ...o, [k]: v }));
  };
  const input = (k: keyof FarmerFields, extra: Record<string, unknown> = {}) => (
    <input value={f[k]} maxLength={FARMER_LIMITS[k]} onChange={set(k)} aria-invalid={bad.has(k as never) || undefined}
      name={`farmer-${k}`} {...extra} />
  );

  const save = async () => {
    if (busy || !canSave) return;
    setErr(null);
    setBusy(true);
    const party = farmerParty(checked, todayLocal());
    let saved: Record<string, unknown>;
    try {
      saved = await saveNew('contacts', party, online, (p) => createContact(p));
    } catch (e) {
      setErr(e instanceof Error && e.message ? e.message : translate('Could not save the farmer'));
      setBusy(false);
      return;
    }
    const account = checked.account.trim();
    if (online && account && typeof saved.id === 'string') {
      try {
        await setPayoutAccount(saved.id, { accountNumber: account });
      } catch {
        // The farmer stays saved: only the number has to be added again on his page.
        window.alert(translate(ACCOUNT_NOT_SAVED));
      }
    }
    setBusy(false);
    onDone(saved);
  };

  const accountHint = !online ? translate('Add the account number when you are online.')
    : bad.has('account') ? translate('9 to 18 digits') : translate('Kept safely; only the last 4 digits are shown.');
  return (
    <SidePanel title={translate('New farmer')} onClose={onClose}>
      <form className="farmer-form" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        {err && <div className="error" role="alert" style={{ marginBottom: 8 }}>{err}</div>}
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(2, minmax(0, 1fr))', gap: 10 }}>
          <Field label={translate('Farmer name')}>{input('name', { autoFocus: true })}</Field>
          <Field label={translate('Village')}>{input('village')}</Field>
          <Field label={translate('Phone')}>{input('phone', { type: 'tel', inputMode: 'tel' })}</Field>
          <Field label={translate('Balance you owe him from before (₹)')} bad={bad.has('owed')}
            hint={bad.has('owed') ? translate('Type an amount, like 12000') : translate('Leave empty if there is none. If he owes you, give him an advance instead.')}>
            {input('owed', { inputMode: 'decimal' })}</Field>
        </div>
        <div style={{ fontSize: 13, fontWeight: 600, margin: '14px 0 6px' }}>{translate('How to pay him')}</div>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(2, minmax(0, 1fr))', gap: 10 }}>
          <Field label={translate('UPI ID')} bad={bad.has('upi')} hint={bad.has('upi') ? translate('Looks like name@bank') : null}>{input('upi')}</Field>
          <Field label={translate('Bank')}>{input('bank')}</Field>
          <Field label={translate('IFSC')} bad={bad.has('ifsc')} hint={bad.has('ifsc') ? translate('Eleven letters and digits, like SBIN0001234') : null}>{input('ifsc')}</Field>
          <Field label={translate('Account holder')}>{input('holder')}</Field>
          <Field label={translate('Account number')} bad={online && bad.has('account')} hint={accountHint}>
            {input('account', { inputMode: 'numeric', disabled: !online })}</Field>
        </div>
        <div className="row" style={{ marginTop: 14, gap: 8 }}>
          <button type="submit" className="btn primary" disabled={busy || !canSave}>{busy ? translate('Saving…') : translate('Save')}</button>
          <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
        </div>
      </form>
    </SidePanel>
  );
}
