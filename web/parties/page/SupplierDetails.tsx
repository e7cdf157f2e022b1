// A supplier's details: how to reach them, tax and address, terms, and how to pay them. The whole
// account number shows only to the owner, on request, for 30 seconds.
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { getContact, getPayoutAccount } from '../../cloud/endpoints/contacts';
import { isApiError } from '../../cloud/errors';
import { useOnline } from '../../shell/state/hooks';
import { hasBox } from '../../auth/boxes';
import { emailBounceOf } from './bounce';

type Row = Record<string, unknown>;
export const SHOWN_NUMBER_MS = 30_000;
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** One labelled value; left out when empty. "Copy" reads "Copied" for a moment after copying. */
export function DetailRow({ label, value, href, mono, copy }: { label: string; value: string; href?: string; mono?: boolean; copy?: boolean }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const t = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(t);
  }, [copied]);
  if (!value) return null;
  const shown = <span style={mono ? { fontFamily: 'var(--font-mono, monospace)' } : undefined}>{value}</span>;
  return (
    <div className="between" style={{ gap: 8, padding: '3px 0' }}>
      <span className="muted">{label}</span>
      <span className="row" style={{ gap: 6, alignItems: 'center' }}>
        {href ? <a href={href}>{shown}</a> : shown}
        {copy && <button type="button" className="btn link" onClick={() => void navigator.clipboard.writeText(value).then(() => setCopied(true), () => undefined)}>
          {translate(copied ? 'Copied' : 'Copy')}</button>}
      </span>
    </div>
  );
}

export function SupplierDetails({ row, onEdit, business }: { row: Row; onEdit?: () => void; business?: Row | null }) {
  const online = useOnline();
  const id = text(row.id);
  const [cloud, setCloud] = useState<Row | null>(null);
  const [full, setFull] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const hide = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    setCloud(null); setFull(null); setAsking(false); setError(null);
    if (!online || !id || row._sync === 'pending') return undefined;
    let live = true;
    getContact(id).then((c) => { if (live) setCloud(c as Row); }, () => undefined);
    return () => { live = false; };
  }, [id, online]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => () => { if (hide.current) clearTimeout(hide.current); }, []);
  const p: Row = { ...row, ...(cloud ?? {}) };
  const canEdit = hasBox(business as { myBoxes?: unknown } | null, 'contacts.edit') || hasBox(business as { myBoxes?: unknown } | null, 'contacts.delete');
  const owner = business?.role === 'owner';
  const bounce = emailBounceOf(p);
  const a = (p.billingAddress ?? {}) as Row;
  const address = [a.line1, a.line2, a.city, a.state, a.pincode].map(text).filter(Boolean).join(', ');
  const persons = (Array.isArray(p.contactPersons) ? p.contactPersons : []) as Row[];
  const last4 = text(p.payoutAccountLast4);
  const payKnown = [p.payoutUpiId, p.payoutBankName, p.payoutAccountLast4, p.payoutIfsc, p.payoutAccountName].some((v) => text(v));
  const showNumber = async () => {
    setAsking(false); setError(null);
    try {
      const r = (await getPayoutAccount(id)) as { accountNumber?: string };
      setFull(text(r?.accountNumber) || null);
      if (hide.current) clearTimeout(hide.current);
      hide.current = setTimeout(() => setFull(null), SHOWN_NUMBER_MS);
    } catch (e) {
      setError(isApiError(e) && e.status === 403 ? translate('Only the owner can see a full account number.')
        : e instanceof Error && e.message ? e.message : translate('Could not show the number'));
    }
  };
  const terms = typeof p.paymentTermsDays === 'number' ? translateWith('{0} days', p.paymentTermsDays) : '';
  return (
    <section className="card" aria-label={translate('Supplier details')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <div className="between" style={{ gap: 8 }}>
        <h3 style={{ margin: 0 }}>{translate('Supplier details')}</h3>
        {canEdit && onEdit && <button type="button" className="btn" onClick={onEdit}>{translate('Edit details')}</button>}
      </div>
      <div className="grid" style={{ display: 'grid', gap: 14, gridTemplateColumns: 'repeat(auto-fit, minmax(240px, 1fr))', marginTop: 8 }}>
        <div>
          <h4>{translate('Contact')}</h4>
          <DetailRow label={translate('Phone')} value={text(p.phone)} href={text(p.phone) ? `tel:${text(p.phone)}` : undefined} />
          <DetailRow label={translate('Email')} value={text(p.email)} href={text(p.email) ? `mailto:${text(p.email)}` : undefined} />
          {bounce && <span className="pill warning">{translate(bounce === 'complained' ? 'Marked as spam' : 'E-mail bounced')}</span>}
          {persons.filter((x) => text(x.name) || text(x.phone)).map((x, i) => (
            <DetailRow key={i} label={text(x.role) || translate('Contact person')} value={[text(x.name), text(x.phone)].filter(Boolean).join(' · ')} />
          ))}
        </div>
        <div>
          <h4>{translate('Tax & address')}</h4>
          <DetailRow label={translate('GSTIN')} value={text(p.gstin)} mono />
          <DetailRow label={translate('PAN')} value={text(p.pan)} mono />
          <DetailRow label={translate('Address')} value={address} />
          <h4>{translate('Terms')}</h4>
          <DetailRow label={translate('Payment terms')} value={terms} />
        </div>
        <div>
          <h4>{translate('How to pay them')}</h4>
          {!payKnown ? <p className="hint">{translate('No UPI ID or bank account saved yet. Add one with Edit details.')}</p> : (
            <>
              <DetailRow label={translate('UPI ID')} value={text(p.payoutUpiId)} mono copy />
              <DetailRow label={translate('Bank')} value={text(p.payoutBankName)} />
              <DetailRow label={translate('Account holder')} value={text(p.payoutAccountName)} />
              <DetailRow label={translate('Account number')} value={full ?? (last4 ? translateWith('A/c ••••{0}', last4) : '')} mono copy={!!full} />
              <DetailRow label={translate('IFSC')} value={text(p.payoutIfsc)} mono copy />
            </>
          )}
          {owner && online && last4 && !full && !asking && <button type="button" className="btn link" onClick={() => setAsking(true)}>{translate('Show full number')}</button>}
          {full && <button type="button" className="btn link" onClick={() => setFull(null)}>{translate('Hide number')}</button>}
          {asking && (
            <div role="alertdialog" className="card" style={{ padding: 10, marginTop: 6 }}>
              <p>{translate('Showing the full account number is recorded in the audit log under your name. Show it?')}</p>
              <div className="row" style={{ gap: 6 }}>
                <button type="button" className="btn primary" onClick={() => void showNumber()}>{translate('Yes, show it')}</button>
                <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Cancel')}</button>
              </div>
            </div>
          )}
          {error && <div className="error" role="alert">{error}</div>}
        </div>
      </div>
    </section>
  );
}
