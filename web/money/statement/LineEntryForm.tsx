// A receipt or an expense made from a bank line, on the cloud's own proposal; posting it also
// matches the line.
import { useCallback, useState } from 'react';
import { newIdempotencyKey } from '../../cloud/api';
import { listContacts } from '../../cloud/endpoints/contacts';
import { itemsOf } from '../../cloud/endpoints/request';
import { syncedOnly } from '../../cloud/filters/listFilters';
import { filterParties, typeFits, type PartyRow } from '../../cloud/filters/parties';
import type { LocalRow } from '../../cloud/localdb';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { Switch } from '../../shell/frame/Switch';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useLocalFirstList } from '../../shell/state/useLocalFirstList';
import { getStatementLineDraft, postStatementLine } from './api';
import type { LineEntryDraft, LineEntryPost, StatementLine } from './types';

export type EntryFields = { contactId: string; payerName: string; category: string; note: string; againstInvoice: boolean };

/** What is posted: each field only for the kind it belongs to and only when it says something. */
export function entryBody(draft: LineEntryDraft, f: EntryFields): LineEntryPost {
  const body: LineEntryPost = { kind: draft.kind };
  const receipt = draft.kind === 'receipt';
  if (receipt && f.contactId) body.contactId = f.contactId;
  if (receipt && f.payerName.trim()) body.payerName = f.payerName.trim();
  if (!receipt && f.category.trim()) body.category = f.category.trim();
  if (f.note.trim()) body.notes = f.note.trim();
  if (receipt && draft.invoiceId && f.againstInvoice) body.invoiceId = draft.invoiceId;
  return body;
}

type Customer = PartyRow & { id?: string; serverId?: string | null; displayName?: string };
type CustomerPage = { items?: Customer[] };

/** A customer's id as the cloud knows it. */
const cloudId = (c: Customer): string => String(c.serverId || c.id || '');

function useCustomers(onSignedOut?: () => void): Customer[] {
  const localFilter = useCallback(
    (rows: LocalRow[]) => filterParties(syncedOnly(rows as unknown as Customer[]), undefined, 'CUSTOMER'), []);
  const list = useLocalFirstList<Customer, CustomerPage>('contacts', async () => {
    const page = await listContacts({ side: 'CUSTOMER' });
    const items = itemsOf<Customer>(page).filter((c) => c.isActive !== false && typeFits(c.type ?? null, 'CUSTOMER'));
    return { items };
  }, [], onSignedOut, localFilter);
  return list.items ?? [];
}

function EntryFieldsForm({ accountId, line, draft, onDone, onSignedOut }: {
  accountId: string; line: StatementLine; draft: LineEntryDraft; onDone: () => void; onSignedOut?: () => void;
}) {
  const customers = useCustomers(onSignedOut);
  const [fields, setFields] = useState<EntryFields>(() => ({
    contactId: draft.contactId ?? '', payerName: draft.contactName ?? '', category: draft.category ?? '', note: '', againstInvoice: true,
  }));
  // One key for every try of this form: a save retried after a lost reply is booked once.
  const [key] = useState(() => newIdempotencyKey());
  const save = useAction();
  const set = (patch: Partial<EntryFields>) => setFields((f) => ({ ...f, ...patch }));
  const receipt = draft.kind === 'receipt';
  const id = `line-entry-${line.id}`;
  const draftContact = draft.contactId && !customers.some((c) => cloudId(c) === draft.contactId) ? draft.contactId : null;
  const submit = () => {
    void save.run(() => postStatementLine(accountId, line.id, entryBody(draft, fields), key)).then((ok) => { if (ok) onDone(); });
  };
  return (
    <div style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 4 }}>
      <b>{receipt ? translate('New receipt from this bank line') : translate('New expense from this bank line')}</b>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(190px, 1fr))', columnGap: 12 }}>
        <div className="field">
          <label htmlFor={`${id}-amount`}>{translate('Amount')}</label>
          <input id={`${id}-amount`} readOnly value={formatMoney(draft.amountPaise)} />
        </div>
        <div className="field">
          <label htmlFor={`${id}-date`}>{translate('Date')}</label>
          <input id={`${id}-date`} readOnly value={dateText(draft.date)} />
        </div>
        {receipt ? (
          <>
            <div className="field">
              <label htmlFor={`${id}-contact`}>{translate('Received from')}</label>
              <select id={`${id}-contact`} value={fields.contactId} onChange={(e) => set({ contactId: e.target.value })}>
                <option value="">{translate('No party')}</option>
                {draftContact && <option value={draftContact}>{draft.contactName || draftContact}</option>}
                {customers.map((c) => <option key={cloudId(c)} value={cloudId(c)}>{c.displayName || cloudId(c)}</option>)}
              </select>
            </div>
            <div className="field">
              <label htmlFor={`${id}-payer`}>{translate('Payer name')}</label>
              <input id={`${id}-payer`} value={fields.payerName} onChange={(e) => set({ payerName: e.target.value })} />
            </div>
          </>
        ) : (
          <div className="field">
            <label htmlFor={`${id}-category`}>{translate('Category')}</label>
            <input id={`${id}-category`} value={fields.category} placeholder={translate('Bank charges')}
              onChange={(e) => set({ category: e.target.value })} />
          </div>
        )}
        <div className="field">
          <label htmlFor={`${id}-note`}>{translate('Note')}</label>
          <input id={`${id}-note`} value={fields.note} placeholder={line.narration} onChange={(e) => set({ note: e.target.value })} />
        </div>
      </div>
      {receipt && draft.invoiceId && (
        <label className="row" style={{ gap: 8, marginBottom: 8 }}>
          <Switch checked={fields.againstInvoice} onChange={(on) => set({ againstInvoice: on })} aria-labelledby={`${id}-against`} />
          <span id={`${id}-against`}>{translateWith('Put it against {0} (owes {1})', draft.invoiceNumber || translate('the invoice'),
            typeof draft.invoiceBalanceDuePaise === 'number' ? formatMoney(draft.invoiceBalanceDuePaise) : '—')}</span>
        </label>
      )}
      <div>
        <button type="button" className="btn primary" disabled={save.busy} onClick={submit}>{save.busy ? translate('Saving…') : translate('Save')}</button>
      </div>
      {save.error && <div className="error" role="alert">{save.error}</div>}
    </div>
  );
}

export function LineEntryForm({ accountId, line, onDone, onSignedOut }: {
  accountId: string; line: StatementLine; onDone: () => void; onSignedOut?: () => void;
}) {
  const draft = useLoad(() => getStatementLineDraft(accountId, line.id), [accountId, line.id], onSignedOut);
  let body;
  if (draft.data) body = <EntryFieldsForm accountId={accountId} line={line} draft={draft.data} onDone={onDone} onSignedOut={onSignedOut} />;
  else if (draft.error) body = <ErrorCard error={draft.cause} onRetry={draft.reload} />;
  else body = <SkeletonRows count={2} />;
  return <div className="notice statement-line-entry">{draft.slow && <SlowBanner />}{body}</div>;
}
