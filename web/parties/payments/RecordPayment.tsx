// The money-in screen: who paid, how much, when and how, any TDS kept, and which dues it settles.
// Recording needs the cloud; nothing here is queued, and a press without a connection says so.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, rupeesText, toPaise } from '../../shell/format';
import { all, subscribe, type LocalRow } from '../../cloud/localdb';
import { filterParties, mergeRows, syncedOnly, type PartyRow } from '../../cloud/filters/listFilters';
import { listContacts } from '../../cloud/endpoints/contacts';
import { listInvoices } from '../../cloud/endpoints/invoices';
import { createPayment, openingBalancePayment } from '../../cloud/endpoints/payments';
import { itemsOf, p, postJson } from '../../cloud/endpoints/request';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { cashWarningOf, cashWarningText } from '../../billing/warnings';
import { useTrade } from '../../trades/useTrade';
import { todayIndia } from '../rules';
import {
  allocationsFromInputs, autoAllocate, defaultAccountFor, partyDues, paymentAppliedText,
  bankAccountsOf, type AllocateReply, type BankAccount, type DueBill, type OpeningBalanceStatus, type TypedAllocations,
} from '../dues';
import { TdsPanel, type TdsResult } from '../TdsPanel';
import { PartyQuickEdit } from '../PartyQuickEdit';
import {
  CHEQUE_BANK_MAX, SOURCE_LABELS, allocationBody, cashTypingWarning, isSource, paymentBody, presetAllocation, readTyped, recordFailureText,
  runSubmission, submissionFor, tdsBillsOf, visibleSources, type PaymentCalls, type PaymentSource, type RecordPaymentPrefill, type Submission,
} from './recordPayment';

type Row = Record<string, unknown>;
type Go = (route: Record<string, unknown>) => void;

const cloudCalls: PaymentCalls = {
  create: (body, key) => createPayment(body, key),
  allocate: (id, body, key) => postJson(p`/payments/${id}/allocate`, body, key),
};

export const partyIdOf = (r: Row): string => String(r.serverId || r.id || '');

/** Parties the cloud knows that may pay in: the kept ones at once, the cloud's first page merged in. */
function usePayers(): Row[] | null {
  const [local, setLocal] = useState<LocalRow[] | null>(null);
  const [cloud, setCloud] = useState<Row[] | null>(null);
  useEffect(() => {
    let live = true;
    const read = () => { void all('contacts').then((r) => { if (live) setLocal(r); }); };
    read();
    const off = subscribe((c) => { if (c.store === 'contacts') read(); });
    listContacts({ page: 1 }).then((r) => { if (live) setCloud(itemsOf<Row>(r)); }, () => undefined);
    return () => { live = false; off(); };
  }, []);
  return useMemo(() => {
    if (!local) return null;
    const merged = mergeRows(syncedOnly(local as unknown as PartyRow[]), (cloud ?? undefined) as PartyRow[] | undefined) ?? [];
    return (filterParties(merged) ?? []).filter((r) => (r as Row).type !== 'VENDOR') as unknown as Row[];
  }, [local, cloud]);
}

function useDues(contactId: string, reloadKey: number) {
  const [bills, setBills] = useState<{ of: string; rows: DueBill[] } | null>(null);
  const [opening, setOpening] = useState<{ of: string; status: OpeningBalanceStatus | null } | null>(null);
  useEffect(() => {
    let live = true;
    if (!contactId) { setBills({ of: '', rows: [] }); setOpening({ of: '', status: null }); return undefined; }
    listInvoices({ status: 'ISSUED', contactId, limit: 100 }).then((r) => {
      if (live) setBills({ of: contactId, rows: itemsOf<DueBill>(r).filter((b) => b.contactId === contactId) });
    }, () => undefined);
    openingBalancePayment(contactId).then((s) => {
      const st = s as OpeningBalanceStatus;
      if (live) setOpening({ of: contactId, status: st?.contactId === contactId ? st : null });
    }, () => { if (live) setOpening({ of: contactId, status: null }); });
    return () => { live = false; };
  }, [contactId, reloadKey]);
  const ready = !!bills && bills.of === contactId && !!opening && opening.of === contactId;
  const dues = useMemo(() => (ready ? partyDues(opening!.status, bills!.rows) : []), [ready, opening, bills]);
  return { ready, dues, bills: ready ? bills!.rows : [] };
}

function useAccounts(): BankAccount[] {
  const [rows, setRows] = useState<BankAccount[]>([]);
  useEffect(() => {
    let live = true;
    Promise.resolve().then(() => documentCalls.listBankAccounts()).then((r) => { if (live) setRows(bankAccountsOf(r)); }, () => undefined);
    return () => { live = false; };
  }, []);
  return rows;
}

export interface RecordPaymentFormProps {
  prefill?: RecordPaymentPrefill | null;
  business?: Row | null;
  go?: Go;
  calls?: PaymentCalls;
  onRecorded?: (payment: Row) => void;
}

export function RecordPaymentForm({ prefill, business, go, calls = cloudCalls, onRecorded }: RecordPaymentFormProps) {
  const trade = useTrade();
  const payers = usePayers();
  const accounts = useAccounts();
  const [contactId, setContactId] = useState(prefill?.contactId ?? '');
  const [source, setSource] = useState<PaymentSource>(isSource(prefill?.source) ? prefill!.source as PaymentSource : 'CASH');
  const [amountText, setAmountText] = useState(prefill?.amountPaise ? rupeesText(prefill.amountPaise) : '');
  const [reference, setReference] = useState(prefill?.reference ?? '');
  const [receivedOn, setReceivedOn] = useState(() => todayIndia());
  const [chequeDate, setChequeDate] = useState('');
  const [chequeBank, setChequeBank] = useState('');
  const [accountId, setAccountId] = useState<string | null>(null);
  const [typed, setTyped] = useState<TypedAllocations>(new Map());
  const [tds, setTds] = useState<TdsResult>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [result, setResult] = useState('');
  const [cashNote, setCashNote] = useState('');
  const [adding, setAdding] = useState(false);
  const [reload, setReload] = useState(0);
  const submission = useRef<Submission | null>(null);
  const preset = useRef(!!prefill?.invoiceId);
  const { ready, dues, bills } = useDues(contactId, reload);

  const amount = amountText.trim() ? toPaise(amountText) : null;
  const amountBad = !!amountText.trim() && amount === null;
  const reading = readTyped(typed);
  const over = amount != null && reading.settledPaise > amount;
  const shownSources = visibleSources((k) => trade.prefOn(k), source);
  const needsAccount = source === 'UPI' || source === 'BANK' || source === 'CARD' || source === 'CHEQUE';
  const choosable = accounts.filter((a) => a.isActive && (a.type === 'BANK' || a.type === 'WALLET'));
  const depositId = needsAccount ? (accountId ?? (defaultAccountFor(source === 'CHEQUE' ? 'BANK' : source, accounts) || choosable[0]?.id || '')) : '';
  const typingWarning = cashTypingWarning(source, amount, trade.trade === 'jewellery');
  const party = payers?.find((r) => partyIdOf(r) === contactId) ?? null;
  const tdsBills = tdsBillsOf(typed, bills as unknown as Array<{ id: string; totalPaise: number; totalTaxPaise?: number }>);
  const canRecord = !busy && amount != null && amount > 0 && !over && tds !== 'pending' && !reading.unreadable.length;

  // A bill named by the screen that opened this one is settled first once its dues are known.
  useEffect(() => {
    if (!preset.current || !ready) return;
    preset.current = false;
    const pick = presetAllocation(dues, prefill?.invoiceId, amount);
    if (!pick) return;
    if (amount == null) setAmountText(rupeesText(pick.paise));
    setTyped(new Map([[pick.key, rupeesText(pick.paise)]]));
  }, [ready, dues, prefill?.invoiceId, amount]);

  // What the last press said belongs to the party it was about.
  const chooseParty = (id: string) => { setContactId(id); setTyped(new Map()); setResult(''); setCashNote(''); setError(''); };
  const typeAllocation = (key: string, text: string) => setTyped((m) => new Map(m).set(key, text));

  async function record() {
    if (!canRecord || amount == null) return;
    setBusy(true); setError(''); setResult(''); setCashNote('');
    const { allocations, openingBalancePaise } = allocationsFromInputs(typed);
    const body = paymentBody({
      contactId, payerName: String(party?.displayName ?? ''), source, amountPaise: amount, receivedOn, today: todayIndia(),
      reference, bankAccountId: depositId, chequeDate, chequeBank, tds: tds && typeof tds === 'object' ? tds : null,
    }, allocations);
    const alloc = contactId ? allocationBody(allocations, openingBalancePaise) : null;
    const sub = submissionFor(submission.current, body, alloc);
    submission.current = sub;
    try {
      const done = await runSubmission(sub, calls, (s) => { submission.current = s; });
      let openingLeft: number | null = null;
      if (openingBalancePaise > 0 && contactId) {
        const st = await openingBalancePayment(contactId).catch(() => null) as OpeningBalanceStatus | null;
        openingLeft = typeof st?.outstandingPaise === 'number' ? st.outstandingPaise : null;
      }
      submission.current = null;
      setResult(paymentAppliedText(amount, done.allocation as AllocateReply | null, openingLeft));
      setCashNote(cashWarningText(cashWarningOf(done.payment), formatMoney) ?? '');
      setAmountText('');
      setTyped(new Map());
      setReload((n) => n + 1);
      onRecorded?.(done.payment);
    } catch (e) {
      setError(recordFailureText(e, !!submission.current?.payment));
    } finally {
      setBusy(false);
    }
  }

  return (
    <div className="record-payment" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 2fr) minmax(240px, 1fr)', gap: 16, alignItems: 'start' }}>
      <div style={{ display: 'grid', gap: 16 }}>
        <section className="card" aria-label={translate('The receipt')} style={{ padding: '14px 18px', borderRadius: 14 }}>
          <h3>{translate('The receipt')}</h3>
          <div className="form-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(200px, 1fr))', gap: 12 }}>
            <label>{translate('Received from')}
              <select value={contactId} onChange={(e) => chooseParty(e.target.value)}>
                <option value="">{translate('Pick a customer…')}</option>
                {contactId && !party && <option value={contactId}>{contactId}</option>}
                {(payers ?? []).map((r) => <option key={partyIdOf(r)} value={partyIdOf(r)}>{String(r.displayName ?? r.name ?? '')}</option>)}
              </select>
              <button type="button" className="btn link" onClick={() => setAdding(true)}>{translate('+ New customer')}</button>
            </label>
            <label>{translate('Amount received (₹)')}
              <input inputMode="decimal" value={amountText} aria-invalid={amountBad || undefined}
                style={amountBad ? { borderColor: 'var(--vq-danger)' } : undefined} onChange={(e) => setAmountText(e.target.value)} />
            </label>
            <label>{translate('Date received')}
              <input type="date" value={receivedOn} onChange={(e) => setReceivedOn(e.target.value || todayIndia())} />
            </label>
            <label>{translate('Reference')}
              <input value={reference} placeholder={translate('UPI ref, cheque no.')} onChange={(e) => setReference(e.target.value)} />
            </label>
          </div>
          <div role="group" aria-label={translate('How it arrived')} className="row" style={{ marginTop: 12, flexWrap: 'wrap', gap: 6 }}>
            <span>{translate('How it arrived')}</span>
            {shownSources.map((s) => (
              <button key={s} type="button" className={`btn ${s === source ? 'primary' : ''}`} aria-pressed={s === source}
                onClick={() => { setSource(s); setAccountId(null); }}>{translate(SOURCE_LABELS[s])}</button>
            ))}
          </div>
          {needsAccount && (choosable.length ? (
            <label>{translate('Deposit into')}
              <select value={depositId} onChange={(e) => setAccountId(e.target.value)}>
                {choosable.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
              </select>
            </label>
          ) : <p className="hint">{translate('Add a bank account in Cash & Bank to keep UPI, card and bank money apart from cash. Until then it is counted in cash.')}</p>)}
          {source === 'CHEQUE' && (
            <div className="row" style={{ gap: 12 }}>
              <label>{translate('Cheque date')}<input type="date" value={chequeDate} onChange={(e) => setChequeDate(e.target.value)} /></label>
              <label>{translate('Cheque bank')}
                <input value={chequeBank} maxLength={CHEQUE_BANK_MAX} placeholder={translate('e.g. State Bank of India')} onChange={(e) => setChequeBank(e.target.value)} />
              </label>
            </div>
          )}
          {typingWarning && (trade.trade === 'jewellery'
            ? <p role="alert" className="error">{typingWarning}</p>
            : <p className="note warning">{typingWarning}</p>)}
          <TdsPanel grossPaise={amount} direction="in" onChange={setTds} bills={tdsBills} shopNoGst={business?.billsOfSupplyOnly === true} />
        </section>

        <section className="card" aria-label={translate('Settle against open invoices')} style={{ padding: '14px 18px', borderRadius: 14 }}>
          <div className="between">
            <div>
              <h3>{translate('Settle against open invoices')}</h3>
              <p className="hint">{translate('Leave blank to hold the whole receipt as an advance.')}</p>
            </div>
            <div className="row" style={{ gap: 6 }}>
              <button type="button" className="btn" disabled={amount == null || amount <= 0 || !dues.length}
                onClick={() => setTyped(autoAllocate(dues, amount ?? 0))}>{translate('Oldest first')}</button>
              <button type="button" className="btn" onClick={() => setTyped(new Map())}>{translate('Clear')}</button>
            </div>
          </div>
          {!contactId ? <p>{translate('Pick a customer to see what they owe.')}</p>
            : !ready ? <p aria-busy="true">{translate('Loading…')}</p>
              : !dues.length ? <p>{translate('Nothing open for this customer. The receipt will be held as an advance.')}</p> : (
                <table className="table">
                  <tbody>
                    {dues.map((d) => {
                      const bad = reading.unreadable.includes(d.key);
                      return (
                        <tr key={d.key}>
                          <td>{d.label}<br /><small className="hint">{d.sub}</small></td>
                          <td>{formatMoney(d.totalPaise)}</td>
                          <td>{formatMoney(d.duePaise)}</td>
                          <td style={{ textAlign: 'right' }}>
                            <input inputMode="decimal" placeholder="0.00" aria-label={translateWith('Settle against {0}', d.label)}
                              aria-invalid={bad || undefined} style={bad ? { borderColor: 'var(--vq-danger)', maxWidth: 120 } : { maxWidth: 120 }}
                              value={typed.get(d.key) ?? ''} onChange={(e) => typeAllocation(d.key, e.target.value)} />
                          </td>
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              )}
        </section>
      </div>

      <aside className="card" aria-label={translate('This receipt')} style={{ position: 'sticky', top: 0, padding: '14px 18px', borderRadius: 14 }}>
        <h3>{translate('This receipt')}</h3>
        <dl className="summary">
          <dt>{translate('Amount')}</dt><dd>{amount != null ? formatMoney(amount) : '—'}</dd>
          <dt>{translate('Being settled')}</dt><dd>{reading.settledPaise ? formatMoney(reading.settledPaise) : '—'}</dd>
          <dt>{translate('Held as advance')}</dt><dd>{amount != null ? formatMoney(Math.max(0, amount - reading.settledPaise)) : '—'}</dd>
        </dl>
        {over && <p className="error" role="alert">{translate('You are settling more than the receipt is worth. This cannot be saved.')}</p>}
        {reading.unreadable.length > 0 && <p className="error" role="alert">{translate('An amount to settle cannot be read. Correct it or clear it before saving.')}</p>}
        <button type="button" className="btn primary" disabled={!canRecord} onClick={() => void record()}>
          {busy ? translate('Recording…') : amount != null && amount > 0 ? translateWith('Record {0}', formatMoney(amount)) : translate('Record payment')}
        </button>
        {error && <p className="error" role="alert">{error}</p>}
        {result && <p className="note success" role="status">{result}</p>}
        {cashNote && <p className="note warning" data-note="cash-day-total">{cashNote}</p>}
        <div className="row" style={{ gap: 6, marginTop: 8 }}>
          <button type="button" className="btn" onClick={() => go?.({ name: 'invoices' })}>{translate('Cancel')}</button>
          <button type="button" className="btn" onClick={() => go?.({ name: 'paymentInbox' })}>{translate('Payments inbox')}</button>
        </div>
        <p className="hint">{translate('You can record money now and match it to bills later.')}</p>
      </aside>
      {adding && (
        <PartyQuickEdit type="CUSTOMER" business={business} onClose={() => setAdding(false)}
          onDone={(party) => { setAdding(false); const id = partyIdOf(party); if (id) chooseParty(id); }} />
      )}
    </div>
  );
}

/** The "recordPayment" desk; a new prefill remounts it (the desk's key). */
export function RecordPayment({ prefill, business, go }: { prefill?: RecordPaymentPrefill | null; business?: Row | null; go?: Go; onSignedOut?: unknown }) {
  return (
    <div className="desk record-payment-desk">
      <header>
        <h2>{translate('Record Payment')}</h2>
        <p className="hint">{translate('One receipt can settle several invoices. Anything left over is held against the party as an advance.')}</p>
      </header>
      <RecordPaymentForm prefill={prefill} business={business} go={go} />
    </div>
  );
}
