// The customer cell of the invoice editor: the search with the walk-in choice, the chosen customer
// with its GSTIN, address and what it owes, and the on-the-spot fix of GSTIN and address for users
// allowed to edit parties.
import { useState } from 'react';
import { PartyQuickEdit } from '../../parties/PartyQuickEdit';
import { createContact, updateContact } from '../../cloud/endpoints/contacts';
import { createLocal, get, updateLocal } from '../../cloud/localdb';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { isWalkIn } from '../../parties/walkIn';
import { GST_STATES, stateName } from '../settings';
import { NoStateNotice } from '../editor/layout';
import { PartySearch, type PickRow } from '../editor/pickers';
import { PartyQuickAdd } from '../editor/QuickAdd';
import type { Party } from './form';

export const WALK_IN_DISPLAY = 'Walk-in customer';

type Addr = { line1?: string; line2?: string; city?: string; pincode?: string; state?: string; stateCode?: string };
const addrLine = (a: unknown): string => {
  if (!a || typeof a !== 'object') return '';
  const x = a as Addr;
  return [x.line1, x.line2, x.city, x.state, x.pincode].filter((s) => typeof s === 'string' && s.trim()).join(', ');
};

export function PartyCell({ customer, onCustomer, online, shopState, canAdd, canEdit, owes, showOwes, onError, noPlace }: {
  customer: Party | null; onCustomer: (p: Party | null) => void; online: boolean; shopState: string | null;
  canAdd: boolean; canEdit: boolean; owes: number | null; showOwes: boolean; onError: (text: string | null) => void; noPlace: boolean;
}) {
  const [fixing, setFixing] = useState(false);
  // The party side panel on the chosen customer, and the field it opens on.
  const [editing, setEditing] = useState<string | null>(null);
  // The name a new customer's side panel opens with; null while it is shut.
  const [adding, setAdding] = useState<string | null>(null);
  const panel = adding !== null && canAdd ? (
    <PartyQuickAdd name={adding} online={online} shopState={shopState} onClose={() => setAdding(null)}
      onDone={(p) => { setAdding(null); onCustomer(p as Party); }} />
  ) : null;
  const walkIn = async () => {
    const fields = { displayName: WALK_IN_DISPLAY, type: 'CUSTOMER', stateCode: shopState };
    try {
      const row = online ? await createContact(fields) : await createLocal('contacts', fields);
      onCustomer(row as unknown as Party);
    } catch (e) { onError(e instanceof Error && e.message ? e.message : translate('Could not add the party')); }
  };
  if (!customer) {
    const extra = (text: string, loaded: boolean, rows: readonly Record<string, unknown>[]): PickRow[] =>
      canAdd && loaded && !rows.some((r) => isWalkIn(r)) && (!text.trim() || text.toLowerCase().includes('walk'))
        ? [{ key: 'walk-in', main: translate('+ Walk-in customer (no name needed)'), pick: () => void walkIn() }] : [];
    return (
      <>
        {canAdd && <button type="button" className="btn link" onClick={() => setAdding('')}>{translate('+ New customer')}</button>}
        <PartySearch id="inv-party" placeholder={translate('Type name, phone or GSTIN — or pick Walk-in / add new')} ask
          onPick={(p) => onCustomer(p.row as Party)} extraRows={extra} onAddNew={canAdd ? (t) => setAdding(t) : undefined} />
        {panel}
      </>
    );
  }
  const gstin = typeof customer.gstin === 'string' && customer.gstin ? customer.gstin : null;
  const billing = addrLine(customer.billingAddress);
  const ship = addrLine(customer.shippingAddress);
  return (
    <div>
      <div className="row" style={{ flexWrap: 'wrap' }}>
        <strong data-testid="inv-customer">{String(customer.displayName ?? customer.name ?? '')}</strong>
        {canEdit && <button type="button" className="btn link" onClick={() => setEditing('p-name')}>{translate('Edit customer')}</button>}
        {canEdit && <button type="button" className="btn link" onClick={() => setFixing(true)}>
          {gstin || billing ? translate('Edit details') : translate('Add GSTIN & address')}</button>}
        <button type="button" className="btn link" onClick={() => onCustomer(null)}>{translate('Change')}</button>
      </div>
      <div className="party-line">
        <span>{gstin ? translateWith('GSTIN {0}', gstin) : translate('No GSTIN — unregistered buyer')}</span>
        <span>{billing || translate('No address on file')}</span>
        {ship && ship !== billing && <span>{translateWith('Deliver to · {0}', ship)}</span>}
        {typeof customer.phone === 'string' && customer.phone && <span>{customer.phone}</span>}
        {showOwes && owes !== null && owes > 0 && <span>{translateWith('Owes {0}', formatMoney(owes))}</span>}
      </div>
      {noPlace && <NoStateNotice contact={customer} onFix={canEdit ? () => setEditing('p-state') : undefined} />}
      {editing && (
        <PartyQuickEdit id={String(customer.id)} focus={editing} onClose={() => setEditing(null)}
          onDone={(p) => onCustomer(p as unknown as Party)} />
      )}
      {panel}
      {fixing && <AddressFix customer={customer} online={online} onDone={(p) => { onCustomer(p); setFixing(false); }} onClose={() => setFixing(false)} />}
    </div>
  );
}

function AddressFix({ customer, online, onDone, onClose }: { customer: Party; online: boolean; onDone: (p: Party) => void; onClose: () => void }) {
  const a = (customer.billingAddress ?? {}) as Addr;
  const [gstin, setGstin] = useState(String(customer.gstin ?? ''));
  const [line1, setLine1] = useState(a.line1 ?? '');
  const [line2, setLine2] = useState(a.line2 ?? '');
  const [city, setCity] = useState(a.city ?? '');
  const [pin, setPin] = useState(a.pincode ?? '');
  const [state, setState] = useState(a.stateCode ?? '');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const save = async () => {
    setBusy(true); setErr(null);
    const billingAddress: Record<string, string> = {};
    for (const [k, v] of Object.entries({ line1, line2, city, pincode: pin, state: state ? stateName(state) : '' })) if (v.trim()) billingAddress[k] = v.trim();
    if (state) billingAddress.stateCode = state;
    const changes: Record<string, unknown> = { billingAddress };
    const g = gstin.trim().toUpperCase();
    if (g !== String(customer.gstin ?? '')) changes.gstin = g || null;
    try {
      const local = await get('contacts', customer.id);
      let saved: Party;
      if (online) {
        saved = (await updateContact(String(customer.serverId ?? customer.id), changes, (local?.updatedAt as string | undefined) ?? null)) as unknown as Party;
      } else {
        if (!local) { setErr(translate('This customer has not reached this computer yet, so their details cannot be corrected offline.')); setBusy(false); return; }
        await updateLocal('contacts', customer.id, changes);
        saved = { ...customer, ...changes } as Party;
      }
      onDone({ ...customer, ...saved, billingAddress, gstin: (changes.gstin as string | null | undefined) ?? customer.gstin ?? null });
    } catch (e) { setErr(e instanceof Error && e.message ? e.message : translate('Could not save the address')); }
    setBusy(false);
  };
  return (
    <div className="card" style={{ padding: 12, marginTop: 8 }}>
      <div className="muted">{translateWith('Saved on {0} — it shows on this bill and everywhere else from now on.', String(customer.displayName ?? ''))}</div>
      <div className="inv-strip-row" style={{ marginTop: 8 }}>
        <input aria-label={translate('GSTIN')} placeholder={translate('GSTIN (leave blank if unregistered)')} value={gstin} onChange={(e) => setGstin(e.target.value.toUpperCase())} />
        <input aria-label={translate('Address line 1')} placeholder={translate('Address line 1')} value={line1} onChange={(e) => setLine1(e.target.value)} />
        <input aria-label={translate('Address line 2')} placeholder={translate('Address line 2')} value={line2} onChange={(e) => setLine2(e.target.value)} />
        <input aria-label={translate('City')} placeholder={translate('City')} value={city} onChange={(e) => setCity(e.target.value)} />
        <input aria-label={translate('PIN code')} placeholder={translate('PIN code')} inputMode="numeric" value={pin} onChange={(e) => setPin(e.target.value.replace(/\D/g, '').slice(0, 6))} />
        <select aria-label={translate('State')} value={state} onChange={(e) => setState(e.target.value)}>
          <option value="">{translate('State')}</option>
          {GST_STATES.map(([code, name]) => <option key={code} value={code}>{`${code} · ${name}`}</option>)}
        </select>
      </div>
      {err && <div className="error" role="alert">{err}</div>}
      <div className="row" style={{ marginTop: 8 }}>
        <button type="button" className="btn primary" disabled={busy} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Save on this customer')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}
