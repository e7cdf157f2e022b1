// Creating a party (AddPartyForm, online or kept here offline) and changing one (PartyEditor, sent
// when it can be, else queued on the local row with only the fields that changed), and the card
// that loads a party and frames its editor.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { createContact, deleteContact, getContact, setPayoutAccount, updateContact } from '../cloud/endpoints/contacts';
import { idsOf, type LocalRow } from '../cloud/localdb';
import { deleteOrQueue, updateOrQueue } from '../cloud/sync/change';
import { useOnline } from '../shell/state/hooks';
import { hasBox } from '../auth/boxes';
import { taxIdProblem } from '../billing/gst';
import { tradeFieldsOn } from '../cloud/cache/shopLookups';
import { toPaise } from '../shell/format';
import { useTrade } from '../trades/useTrade';
import { tradeWord } from '../trades/vocabulary';
import { PartyTradeFields, usePartyTradePlan } from '../trades/forms/PartyTradeFields';
import { saveNew } from '../billing/editor/QuickAdd';
import {
  PAN_PATTERN, PHONE_MESSAGE, defaultPartyState, isCustomerSide, isSupplierSide, partyRuleProblem, partyStateCode, payoutFieldProblem, phoneProblem, stateName,
  usePartyRules, type ContactType,
} from './rules';
import { PartyStandingCards } from './cards/StandingCards';
import { DeleteButton, GstinLookup, PartyExtrasFields, StateSelect, savedAccountPlaceholder, type GstinRecord } from './PartyParts';
import {
  ACCOUNT_OFFLINE_MESSAGE, accountNumberChange, editorBlocker, editorFormOf, newPartyBody, newPartyForm, partyPatch,
  type AddressForm, type PartyFormState,
} from './partyForm';

type Row = Record<string, unknown>;
const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const TYPES: ReadonlyArray<readonly [ContactType, string]> = [['CUSTOMER', 'Customer'], ['VENDOR', 'Supplier'], ['BOTH', 'Both']];

function TypeButtons({ value, onChange, notes, disabled }: { value: ContactType; onChange: (t: ContactType) => void; notes?: Record<ContactType, string>; disabled?: boolean }) {
  return (
    <div className="field" role="group" aria-label={translate('This party is')}>{translate('This party is')}
      <div className="row">
        {TYPES.map(([t, label]) => (
          <button key={t} type="button" className={`btn${value === t ? ' primary' : ''}`} aria-pressed={value === t} disabled={disabled} onClick={() => onChange(t)}>
            {notes && t === 'CUSTOMER' ? notes.CUSTOMER : translate(label)}
            {notes && <small className="hint" style={{ display: 'block' }}>{t === 'CUSTOMER' ? translate('You sell to them') : t === 'VENDOR' ? translate('You buy from them') : translate('You buy and sell')}</small>}
          </button>
        ))}
      </div>
    </div>
  );
}

function AddressFields({ prefix, value, onChange, disabled }: { prefix: string; value: AddressForm; onChange: (a: AddressForm) => void; disabled?: boolean }) {
  const f = (k: keyof AddressForm, label: string, extra: Partial<React.InputHTMLAttributes<HTMLInputElement>> = {}) => (
    <label className="field">{translate(label)}
      <input id={`${prefix}${k}`} disabled={disabled} value={value[k]} {...extra}
        onChange={(e) => onChange({ ...value, [k]: k === 'pincode' ? e.target.value.replace(/\D/g, '').slice(0, 6) : e.target.value })} /></label>
  );
  return (
    <div className="grid-2">
      {f('line1', 'Address line 1')}{f('line2', 'Address line 2')}{f('city', 'City')}{f('state', 'State')}{f('pincode', 'PIN code', { inputMode: 'numeric' })}
    </div>
  );
}

/** The trade block's form over the party form's state. */
function tradeBlock(f: PartyFormState, set: (p: Partial<PartyFormState>) => void) {
  return {
    form: { tradeFields: Object.keys(f.trade).length ? f.trade : null, priceListId: f.priceListId },
    onChange: (next: { tradeFields: Record<string, unknown> | null; priceListId: string }) =>
      set({ trade: (next.tradeFields ?? {}) as PartyFormState['trade'], priceListId: next.priceListId }),
    tags: f.extras.tags,
    onTagsChange: (tags: string) => set({ extras: { ...f.extras, tags } }),
  };
}

export function PartyEditor({ id, serverId, row, online, onSaved, onDeleted, focus, canDelete = true, canEdit = true }: {
  id: string; serverId: string | null; row: Row; online: boolean; onSaved?: (r: Row) => void; onDeleted?: () => void;
  focus?: string; canDelete?: boolean; canEdit?: boolean;
}) {
  const [f, setF] = useState<PartyFormState>(() => editorFormOf(row));
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState('');
  const [note, setNote] = useState('');
  const [last4, setLast4] = useState(typeof row.payoutAccountLast4 === 'string' ? row.payoutAccountLast4 : '');
  const rules = usePartyRules();
  const set = (p: Partial<PartyFormState>) => setF((old) => ({ ...old, ...p }));
  const block = tradeBlock(f, set);
  const { plan, problem: tradeProblem } = usePartyTradePlan(f.type, block.form);
  useEffect(() => { if (focus) document.getElementById(focus)?.focus(); }, [focus]);
  const gstinChanged = f.gstin.trim().toUpperCase() !== String(row.gstin ?? '').trim().toUpperCase();
  const gstinProblem = f.gstin.trim() ? taxIdProblem(f.gstin) : null;
  const blocker = editorBlocker(f, { stored: row, online, hasServerId: !!serverId, plan, tradeProblem });
  const lockedState = f.gstin.trim().length === 15 ? f.gstin.trim().slice(0, 2) : null;
  const supplier = isSupplierSide(f.type);

  const save = async () => {
    setErr(''); setNote('');
    const rule = partyRuleProblem(rules, { name: f.name, gstin: f.gstin, type: f.type, creditLimit: f.creditLimit });
    if (rule) { setErr(translate(rule)); return; }
    const tradeTouched = JSON.stringify(f.trade) !== JSON.stringify(row.tradeFields ?? {}) || f.priceListId !== String(row.priceListId ?? '');
    const accepts = tradeTouched ? await tradeFieldsOn() : false;
    const patch = partyPatch(row, f, plan, accepts);
    const account = accountNumberChange(f);
    if (!Object.keys(patch).length && account === undefined) { setNote(translate('Nothing changed.')); return; }
    setBusy(true);
    try {
      let outcome: 'sent' | 'queued' = 'sent';
      if (Object.keys(patch).length) outcome = await updateOrQueue('contacts', id, patch, online, (sid, changes) => updateContact(sid, changes));
      if (account !== undefined && serverId) {
        try {
          const reply = (await setPayoutAccount(serverId, { accountNumber: account })) as Row | null;
          setLast4(typeof reply?.payoutAccountLast4 === 'string' ? reply.payoutAccountLast4 : '');
          set({ accountNumber: '', removeAccount: false });
        } catch (e) {
          setErr(translateWith('Saved, but the account number was not: {0}', errText(e, 'Could not save the party')));
          onSaved?.({ ...row, ...patch });
          return;
        }
      }
      setNote(translate(outcome === 'queued' ? 'Saved on this computer — it syncs when the connection returns.' : 'Saved.'));
      onSaved?.({ ...row, ...patch });
    } catch (e) {
      setErr(errText(e, 'Could not save the party'));
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    setBusy(true); setErr('');
    try {
      await deleteOrQueue('contacts', id, online, (sid) => deleteContact(sid));
      onDeleted?.();
    } catch (e) {
      setErr(errText(e, 'Could not delete the party'));
    } finally {
      setBusy(false);
    }
  };
  const ro = !canEdit;
  const input = (key: keyof PartyFormState, elId: string, label: string, extra: Partial<React.InputHTMLAttributes<HTMLInputElement>> = {}, upper = false) => (
    <label className="field" htmlFor={elId}>{label}
      <input id={elId} disabled={ro} value={f[key] as string} {...extra}
        onChange={(e) => set({ [key]: upper ? e.target.value.toUpperCase() : e.target.value } as Partial<PartyFormState>)} /></label>
  );
  return (
    <form className="party-editor stack" onSubmit={(e) => { e.preventDefault(); void save(); }}>
      {ro && <p className="notice">{translate('You can look at this party but not change it. Ask the owner for the Edit customers box under Team.')}</p>}
      <TypeButtons value={f.type} onChange={(type) => set({ type })} disabled={ro} />
      <div className="grid-2">
        {input('name', 'p-name', translate('Name *'), { required: true })}
        {input('legalName', 'p-legal', translate('Legal name'))}
        {input('gstin', 'p-gstin', translate(rules.gstinRequired ? 'GSTIN — required' : 'GSTIN'), { maxLength: 15 }, true)}
        <StateSelect id="p-state" value={f.stateCode} lockedBy={lockedState} onChange={(stateCode) => set({ stateCode })} />
        {input('pan', 'p-pan', translate('PAN'), { maxLength: 10, 'aria-invalid': !!f.pan.trim() && !PAN_PATTERN.test(f.pan.trim()) }, true)}
        {input('phone', 'p-phone', translate('Phone'), { inputMode: 'tel', 'aria-invalid': blocker === 'phone' || undefined })}
        {input('email', 'p-email', translate('Email'), { type: 'email' })}
      </div>
      {blocker === 'phone' && <div className="error" role="alert">{translate(PHONE_MESSAGE)}</div>}
      {gstinProblem && (gstinChanged
        ? <div className="error" role="alert">{translate(gstinProblem)}</div>
        : <p className="notice">{translateWith('The GSTIN saved on this party has a problem: {0}', translate(gstinProblem))}</p>)}
      <h4>{translate('Billing address')}</h4>
      <AddressFields prefix="pb-" value={f.billing} onChange={(billing) => set({ billing })} disabled={ro} />
      <label className="switch"><input type="checkbox" disabled={ro} checked={f.shipToBilling} onChange={(e) => set({ shipToBilling: e.target.checked })} />
        {translate('Goods go to the billing address')}</label>
      {!f.shipToBilling && (<><h4>{translate('Delivery address')}</h4>
        <AddressFields prefix="ps-" value={f.shipping} onChange={(shipping) => set({ shipping })} disabled={ro} /></>)}
      <div className="grid-2">
        {isCustomerSide(f.type) && input('creditLimit', 'p-limit', translate(rules.creditLimitRequired ? 'Credit limit (₹) — required' : 'Credit limit (₹)'),
          { inputMode: 'decimal', 'aria-invalid': !!f.creditLimit.trim() && toPaise(f.creditLimit) === null })}
        <label className="field" htmlFor="p-terms">{translate(f.type === 'VENDOR' ? 'Payment terms — days they give you to pay' : 'Credit period (days)')}
          <input id="p-terms" disabled={ro} inputMode="numeric" value={f.terms} onChange={(e) => set({ terms: e.target.value.replace(/\D/g, '') })} /></label>
        {input('opening', 'p-opening', translate(f.type === 'VENDOR' ? 'Opening balance — what you owe them (₹)' : 'Opening balance (₹)'),
          { inputMode: 'decimal', 'aria-invalid': !!f.opening.trim() && toPaise(f.opening) === null })}
        <label className="field" htmlFor="p-opening-date">{translate('As of')}
          <input id="p-opening-date" type="date" disabled={ro || !f.opening.trim()} value={f.openingDate} onChange={(e) => set({ openingDate: e.target.value })} /></label>
      </div>
      {supplier && (
        <fieldset>
          <legend>{translate('How to pay them')}</legend>
          <div className="grid-2">
            {input('upiId', 'p-upi', translate('UPI ID'), { placeholder: 'name@bank' })}
            {input('bankName', 'p-bank', translate('Bank'), { maxLength: 80 })}
            {input('accountName', 'p-accname', translate('Account holder'), { maxLength: 120 })}
            <label className="field" htmlFor="p-accno">{translate('Account number')}
              <input id="p-accno" inputMode="numeric" disabled={ro || f.removeAccount} value={f.accountNumber}
                placeholder={last4 ? savedAccountPlaceholder(last4) : undefined}
                onChange={(e) => set({ accountNumber: e.target.value.replace(/\D/g, '').slice(0, 18) })} /></label>
            {input('ifsc', 'p-ifsc', translate('IFSC'), { maxLength: 11 }, true)}
          </div>
          {last4 && !ro && (
            <button type="button" className="btn link" onClick={() => set({ removeAccount: !f.removeAccount, accountNumber: '' })}>
              {translate(f.removeAccount ? 'Keep the saved number' : 'Remove the saved number')}</button>
          )}
          {(['upiId', 'ifsc', 'accountNumber'] as const).map((k) => payoutFieldProblem(k, f[k])).filter(Boolean).map((m) => <div key={m} className="error">{translate(m!)}</div>)}
        </fieldset>
      )}
      <PartyExtrasFields value={f.extras} onChange={(extras) => set({ extras })} disabled={ro} />
      <PartyTradeFields type={f.type} {...block} idPrefix="p-tf" />
      <label className="field" htmlFor="p-notes">{translate('Notes')}
        <textarea id="p-notes" rows={2} disabled={ro} value={f.notes} onChange={(e) => set({ notes: e.target.value })} /></label>
      {blocker === ACCOUNT_OFFLINE_MESSAGE && <p className="notice">{translate(ACCOUNT_OFFLINE_MESSAGE)}</p>}
      {err && <div className="error" role="alert">{err}</div>}
      {note && <p className="notice" role="status">{note}</p>}
      <div className="row">
        {canDelete && <DeleteButton label="Delete party" what={f.name || String(row.displayName ?? '')} busy={busy} onConfirm={() => void remove()} />}
        {canEdit && <button type="submit" className="btn primary" disabled={busy || blocker !== null}>{busy ? translate('Saving…') : translate('Save changes')}</button>}
      </div>
    </form>
  );
}

export function AddPartyForm({ business, onAdded, initialType = 'CUSTOMER', initialName = '', prefill = {}, framed = true, onCancel }: {
  business?: Row | null; onAdded: (party: Row) => void; initialType?: ContactType; initialName?: string;
  prefill?: Partial<Record<'phone' | 'gstin' | 'email' | 'address' | 'city' | 'pincode' | 'stateCode' | 'creditLimit' | 'creditDays', string>>;
  framed?: boolean; onCancel?: () => void;
}) {
  const trade = useTrade();
  const online = useOnline();
  const rules = usePartyRules();
  const storedShop = useMemo(() => { try { return localStorage.getItem('shopStateCode'); } catch { return null; } }, []);
  const [f, setF] = useState<PartyFormState>(() => newPartyForm(initialType, initialName,
    defaultPartyState(trade.trade ?? null, prefill.stateCode, (business?.stateCode as string | undefined) ?? null, storedShop), prefill));
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState('');
  const set = (p: Partial<PartyFormState>) => setF((old) => ({ ...old, ...p }));
  const block = tradeBlock(f, set);
  const { plan, problem: tradeProblem } = usePartyTradePlan(f.type, block.form);
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => { nameRef.current?.focus(); }, []);
  const openingBad = !!f.opening.trim() && toPaise(f.opening) === null;
  const disabled = busy || !f.name.trim() || !!tradeProblem || openingBad || !!(f.extras && partyExtrasProblemOf(f));
  const lockedState = f.gstin.trim().length === 15 ? f.gstin.trim().slice(0, 2) : null;

  const useRecord = (r: GstinRecord) => set({
    name: r.tradeName || r.legalName, stateCode: r.stateCode ?? f.stateCode,
    billing: { line1: r.address?.line1 ?? '', line2: r.address?.line2 ?? '', city: r.address?.city ?? '', state: r.address?.state ?? '', pincode: r.address?.pincode ?? '' },
  });
  const save = async () => {
    setErr('');
    const rule = partyRuleProblem(rules, { name: f.name, gstin: f.gstin, type: f.type, creditLimit: f.creditLimit });
    const gstinProblem = f.gstin.trim() ? taxIdProblem(f.gstin) : null;
    const problem = rule ?? gstinProblem ?? phoneProblem(f.phone);
    if (problem) { setErr(translate(problem)); return; }
    setBusy(true);
    try {
      const accepts = Object.keys(f.trade).length || f.priceListId ? await tradeFieldsOn() : false;
      const body = newPartyBody(f, plan, accepts);
      onAdded(await saveNew('contacts', body, online, (b) => createContact(b)));
    } catch (e) {
      setErr(errText(e, 'Could not add the party'));
    } finally {
      setBusy(false);
    }
  };
  const field = (key: keyof PartyFormState, elId: string, label: string, extra: Partial<React.InputHTMLAttributes<HTMLInputElement>> = {}, clean?: (v: string) => string) => (
    <label className="field" htmlFor={elId}>{label}
      <input id={elId} value={f[key] as string} {...extra} onChange={(e) => set({ [key]: clean ? clean(e.target.value) : e.target.value } as Partial<PartyFormState>)} /></label>
  );
  const address = (k: keyof AddressForm, elId: string, label: string, extra: Partial<React.InputHTMLAttributes<HTMLInputElement>> = {}) => (
    <label className="field" htmlFor={elId}>{translate(label)}
      <input id={elId} value={f.billing[k]} {...extra}
        onChange={(e) => set({ billing: { ...f.billing, [k]: k === 'pincode' ? e.target.value.replace(/\D/g, '').slice(0, 6) : e.target.value } })} /></label>
  );
  const body = (
    <form className="add-party stack" onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <TypeButtons value={f.type} onChange={(type) => set({ type })}
        notes={{ CUSTOMER: translate(tradeWord(trade.trade, 'partyOne')), VENDOR: '', BOTH: '' }} />
      <div className="grid-2">
        <label className="field" htmlFor="cname">{translate(f.type === 'VENDOR' ? 'Supplier name' : tradeWord(trade.trade, 'partyNameLabel'))}
          <input id="cname" ref={nameRef} required value={f.name} onChange={(e) => set({ name: e.target.value })} /></label>
        {field('phone', 'cphone', translate('Phone'), { inputMode: 'tel', 'aria-invalid': !!phoneProblem(f.phone) || undefined })}
        {field('email', 'cemail', translate('Email (for sending invoices)'), { type: 'email' })}
        {field('pan', 'cpan', translate('PAN'), { maxLength: 10 }, (v) => v.toUpperCase())}
        {address('line1', 'cline1', 'Address line 1', { placeholder: translate('Shop 4, Station Road') })}
        {address('line2', 'cline2', 'Address line 2')}
        {address('city', 'ccity', 'City', { placeholder: translate('Ahmedabad') })}
        {address('pincode', 'cpin', 'PIN code', { inputMode: 'numeric' })}
        {(f.type !== 'VENDOR' || !rules.creditLimitRequired) && field('creditLimit', 'climit',
          translate(rules.creditLimitRequired && f.type !== 'VENDOR' ? 'Credit limit (₹) — required' : 'Credit limit (₹)'), { inputMode: 'decimal' })}
        {field('terms', 'cdays', translate('Credit period (days)'), { inputMode: 'numeric', placeholder: '14' }, (v) => v.replace(/\D/g, ''))}
        <label className="field" htmlFor="cgstin">{translate(rules.gstinRequired ? 'GSTIN — required' : 'GSTIN (optional)')}
          <input id="cgstin" maxLength={15} placeholder="24ABCDE1234F1Z6" value={f.gstin}
            onChange={(e) => {
              const gstin = e.target.value.toUpperCase();
              const pan = !f.pan.trim() && /^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$/.test(gstin) ? gstin.slice(2, 12) : f.pan;
              set({ gstin, pan });
            }} /></label>
        <StateSelect id="cstate" value={f.stateCode} lockedBy={lockedState}
          onChange={(stateCode) => set({ stateCode, billing: { ...f.billing, state: stateCode ? stateName(stateCode) : '' } })} />
      </div>
      {f.gstin.trim().length === 15 && taxIdProblem(f.gstin) && <div className="error">{translate(taxIdProblem(f.gstin)!)}</div>}
      <GstinLookup gstin={f.gstin} onUse={useRecord} disabled={busy} />
      <div className="grid-2">
        {field('opening', 'copening', translate(f.type === 'VENDOR' ? 'Opening balance — what you owe them (₹)' : 'Opening balance — what they already owe (₹)'),
          { inputMode: 'decimal', placeholder: translate('leave blank if nothing is outstanding'), 'aria-invalid': openingBad })}
        {field('openingDate', 'copening-date', translate('As of'), { type: 'date', disabled: !f.opening.trim() })}
      </div>
      <PartyExtrasFields value={f.extras} onChange={(extras) => set({ extras })} />
      <PartyTradeFields type={f.type} {...block} idPrefix="c-tf" />
      {err && <div className="error" role="alert">{err}</div>}
      <div className="row">
        {onCancel && <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>}
        <button type="submit" className="btn primary" disabled={disabled}>
          {busy ? translate('Saving…') : translate(onCancel ? 'Save and use' : f.type === 'VENDOR' ? 'Save supplier' : 'Save party')}</button>
      </div>
    </form>
  );
  return framed ? <div className="card">{body}</div> : body;
}

function partyExtrasProblemOf(f: PartyFormState): boolean {
  return editorBlocker(f, { stored: {}, online: true, hasServerId: true, plan: null, tradeProblem: null }) === 'extras';
}

export function PartyCard({ id, onClose, onChanged, compact, focus, business }: {
  id: string; onClose?: () => void; onChanged?: () => void; compact?: boolean; focus?: string; business?: Row | null;
}) {
  const online = useOnline();
  const [state, setState] = useState<{ loading: boolean; row: Row | null; localId: string; serverId: string | null }>({ loading: true, row: null, localId: id, serverId: null });
  useEffect(() => {
    let live = true;
    setState((s) => ({ ...s, loading: true }));
    void (async () => {
      const { localId, serverId, row } = await idsOf('contacts', id);
      let shown: Row | null = (row as LocalRow | undefined) ?? null;
      if (online && serverId && row?._sync !== 'pending') {
        try { shown = (await getContact(serverId)) as unknown as Row; } catch { /* the kept row stands */ }
      }
      if (live) setState({ loading: false, row: shown, localId: localId ?? id, serverId });
    })();
    return () => { live = false; };
  }, [id, online]);
  if (state.loading) return <div className="card" aria-busy="true">{[0, 1, 2, 3].map((i) => <div key={i} className="skeleton-row" />)}</div>;
  if (!state.row) return <div className="card"><p>{translate('This party is not on this computer yet. Connect to the internet and try again.')}</p></div>;
  const editor = (
    <PartyEditor key={`${state.localId}:${String(state.row.updatedAt ?? '')}`} id={state.localId} serverId={state.serverId} row={state.row} online={online}
      focus={focus} canEdit={hasBox(business ?? null, 'contacts.edit')} canDelete={hasBox(business ?? null, 'contacts.delete')}
      onSaved={() => onChanged?.()} onDeleted={() => { onChanged?.(); onClose?.(); }} />
  );
  if (compact) return editor;
  return (
    <div className="card party-card">
      <div className="between">
        <h3>{String(state.row.displayName ?? '') || translate('Party')}</h3>
        {onClose && <button type="button" className="btn link" onClick={onClose}>{translate('Close')}</button>}
      </div>
      <div className="party-card-cols" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(300px, 1fr))', gap: 16, alignItems: 'start' }}>
        {editor}
        <PartyStandingCards cloudId={state.serverId} online={online} row={state.row} />
      </div>
    </div>
  );
}
