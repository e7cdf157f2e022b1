// Small blocks of the party forms: the extra details, the delete button with its question, the
// GSTIN look-up card and the state select.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../i18n/translate';
import { ApiError } from '../cloud/errors';
import { AVAILABLE_AFTER_REGISTRATION, channelFlags, gstinSearchConnected, lookupGstin, type ChannelFlags } from '../cloud/endpoints/lookups';
import { useOnline } from '../shell/state/hooks';
import { GST_STATES, GSTIN_PATTERN } from './rules';
import { MAX_ALIASES, MAX_PERSONS, MAX_UDYAM, MSME_TYPES, partyExtrasProblem, type PartyExtrasForm } from './extras';

export function StateSelect({ id, value, onChange, lockedBy, label = 'State' }: {
  id: string; value: string; onChange: (code: string) => void; lockedBy?: string | null; label?: string;
}) {
  return (
    <label className="field" htmlFor={id}>{translate(label)}{lockedBy ? ` ${translate('(taken from GSTIN)')}` : ''}
      <select id={id} value={lockedBy ?? value} disabled={!!lockedBy} onChange={(e) => onChange(e.target.value)}>
        <option value="">{translate('Not known')}</option>
        {GST_STATES.map(([code, name]) => <option key={code} value={code}>{`${code} · ${name}`}</option>)}
        {lockedBy && !GST_STATES.some(([c]) => c === lockedBy) && <option value={lockedBy}>{lockedBy}</option>}
      </select>
    </label>
  );
}

export function PartyExtrasFields({ value, onChange, disabled }: { value: PartyExtrasForm; onChange: (v: PartyExtrasForm) => void; disabled?: boolean }) {
  const set = (patch: Partial<PartyExtrasForm>) => onChange({ ...value, ...patch });
  const problem = partyExtrasProblem(value);
  return (
    <fieldset className="party-extras" disabled={disabled}>
      <label className="field">{translate('Other names')}
        <input maxLength={MAX_ALIASES} value={value.aliases} onChange={(e) => set({ aliases: e.target.value })} /></label>
      <label className="field">{translate('Tags')}
        <input value={value.tags} onChange={(e) => set({ tags: e.target.value })} /></label>
      <label className="field">{translate('MSME type')}
        <select value={value.msmeType} onChange={(e) => set({ msmeType: e.target.value })}>
          {MSME_TYPES.map(([v, label]) => <option key={v} value={v}>{translate(label)}</option>)}
        </select></label>
      <label className="field">{translate('Udyam number')}
        <input maxLength={MAX_UDYAM} value={value.udyamNumber} onChange={(e) => set({ udyamNumber: e.target.value.toUpperCase() })} /></label>
      <div className="field">{translate('Contact persons')}
        {value.persons.map((p, i) => (
          <div className="row" key={i}>
            {(['name', 'phone', 'role'] as const).map((k) => (
              <input key={k} aria-label={translate(k === 'name' ? 'Name' : k === 'phone' ? 'Phone' : 'Role')} value={p[k]}
                onChange={(e) => set({ persons: value.persons.map((q, j) => (j === i ? { ...q, [k]: e.target.value } : q)) })} />
            ))}
          </div>
        ))}
        {value.persons.length < MAX_PERSONS && (
          <button type="button" className="btn link" onClick={() => set({ persons: [...value.persons, { name: '', phone: '', role: '' }] })}>
            {translate('+ Add contact person')}</button>
        )}
      </div>
      {problem && <div className="error" role="alert">{translate(problem)}</div>}
    </fieldset>
  );
}

export function DeleteButton({ label, what, onConfirm, busy }: { label: string; what: string; onConfirm: () => void; busy: boolean }) {
  const [asking, setAsking] = useState(false);
  if (!asking) return <button type="button" className="btn danger" onClick={() => setAsking(true)}>{translate(label)}</button>;
  return (
    <div className="confirm" role="alertdialog">
      <p>{translate('Delete')} <b>{what}</b>{translate('? It moves to')} <b>{translate('Data Tools › Recycle Bin')}</b>
        {translate(', where it can be restored. Bills already raised keep it.')}</p>
      <button type="button" className="btn danger" disabled={busy} onClick={onConfirm}>{busy ? translate('Deleting…') : translate('Yes, delete')}</button>
      <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Keep it')}</button>
    </div>
  );
}

export interface GstinRecord {
  legalName: string;
  tradeName?: string | null;
  address?: { line1?: string; line2?: string; city?: string; state?: string; pincode?: string } | null;
  status?: string | null;
  registrationType?: string | null;
  active?: boolean;
  stateCode?: string | null;
}

export function gstinLookupError(e: unknown): string {
  if (e instanceof ApiError && e.status === 404) return translate('No business is registered with this GSTIN. Check it for a typo.');
  if (e instanceof ApiError && e.message) return e.message;
  return translate('The lookup needs a connection. Type the details in, or try again when online.');
}

function useGstinChannel(): { channel: boolean; connected: boolean } {
  const [state, setState] = useState({ channel: false, connected: false });
  useEffect(() => {
    let live = true;
    void Promise.all([channelFlags().catch(() => null as ChannelFlags | null), gstinSearchConnected()])
      .then(([flags, connected]) => { if (live) setState({ channel: flags?.gstin === true, connected }); });
    return () => { live = false; };
  }, []);
  return state;
}

export function GstinLookup({ gstin, onUse, disabled }: { gstin: string; onUse: (r: GstinRecord) => void; disabled?: boolean }) {
  const online = useOnline();
  const { channel, connected } = useGstinChannel();
  const [busy, setBusy] = useState(false);
  const [found, setFound] = useState<GstinRecord | null>(null);
  const [err, setErr] = useState('');
  const g = gstin.trim().toUpperCase();
  if (!GSTIN_PATTERN.test(g)) return null;
  if (!channel || !connected) {
    return (
      <button type="button" className="btn" disabled>
        {translate('Fetch from GSTIN')} <span className="tag" title={channel ? translate('Coming soon') : undefined}>
          {channel ? translate('coming soon') : translate(AVAILABLE_AFTER_REGISTRATION)}</span>
      </button>
    );
  }
  const ask = async () => {
    setBusy(true); setErr('');
    try { setFound((await lookupGstin(g)) as GstinRecord); } catch (e) { setErr(gstinLookupError(e)); } finally { setBusy(false); }
  };
  const address = found?.address ? [found.address.line1, found.address.line2, found.address.city, found.address.state, found.address.pincode].filter(Boolean).join(', ') : '';
  return (
    <div className="gstin-lookup">
      <button type="button" className="btn" disabled={!online || disabled || busy} onClick={() => void ask()}>
        {busy ? translate('Looking it up…') : translate('Fetch from GSTIN')}</button>
      {!online && <p className="hint">{translate('Needs a connection — type the details in for now.')}</p>}
      {err && <div className="error" role="alert">{err}</div>}
      {found && (
        <div className="card" style={found.active === false ? { borderColor: 'var(--danger, #c0392b)' } : undefined}>
          <b>{found.legalName}</b>
          {found.tradeName && <div>{translate('Trade name:')} {found.tradeName}</div>}
          {address && <div>{address}</div>}
          <div style={found.active === false ? { color: 'var(--danger, #c0392b)' } : undefined}>
            {found.status}{found.registrationType ? ` · ${found.registrationType}` : ''}
            {found.active === false ? translate(' — this registration is not active; a bill to it cannot carry input tax credit.') : ''}
          </div>
          <p className="hint">{translate('From the GST network. Check it, then use it — nothing is saved until you press Save.')}</p>
          <div className="row">
            <button type="button" className="btn" onClick={() => setFound(null)}>{translate('Not these')}</button>
            <button type="button" className="btn primary" onClick={() => { onUse(found); setFound(null); }}>{translate('Use these details')}</button>
          </div>
        </div>
      )}
    </div>
  );
}

/** "Saved: A/c ••••1234. …" when a number is kept in the cloud. */
export const savedAccountPlaceholder = (last4: string) => translateWith('Saved: A/c ••••{0}. Type a new number to replace it.', last4);
