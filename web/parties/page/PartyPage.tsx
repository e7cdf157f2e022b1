// One party's page: who they are, what they owe, their history as a ledger (printed or saved as
// CSV), loyalty points, store credit and what they bought. The ledger, points and credit need the
// cloud; what they bought comes from the bills kept on this computer.
import { useEffect, useMemo, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { getContact, contactLedger } from '../../cloud/endpoints/contacts';
import { storeCreditOf } from '../../cloud/endpoints/receipts';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { idsOf, subscribe, type LocalRow } from '../../cloud/localdb';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { hasBox } from '../../auth/boxes';
import { isLoyaltyOn } from '../../trades/offers/offers';
import { saveTextFile } from '../../shell/kit/csv';
import { printHtml } from '../../print/printWindow';
import { Kpi } from '../../items/list/listCards';
import { PartyCard } from '../PartyForms';
import { emailBounceOf } from './bounce';
import { PartyTradePanel } from './PartyTradePanel';
import { SupplierDetails } from './SupplierDetails';
import {
  HISTORY_KINDS, STATEMENT_PAPERS, balancePoints, boughtItems, ledgerOf, statementCsv, statementFileName, statementHtml, statementWords,
  type PartyLedger, type StatementPaper,
} from './statement';

type Row = Record<string, unknown>;
const isSupplier = (r: Row) => r.type === 'VENDOR' || r.type === 'BOTH';
const isCustomer = (r: Row) => r.type !== 'VENDOR';
type Go = (route: Record<string, unknown>) => void;
type HistoryTab = 'all' | 'bills' | 'payments' | 'returns';
const HISTORY_TABS: ReadonlyArray<[HistoryTab, string]> = [['all', 'All'], ['bills', 'Bills'], ['payments', 'Payments'], ['returns', 'Returns']];

export { emailBounceOf };

/** The party row kept here, with the cloud's copy laid over it when it can be read. */
function useParty(id: string, online: boolean, reload: number) {
  const [state, setState] = useState<{ row: Row | null; cloudId: string | null; localId: string | null; loading: boolean }>({ row: null, cloudId: null, localId: null, loading: true });
  useEffect(() => {
    let live = true;
    void (async () => {
      const ids = await idsOf('contacts', id).catch(() => ({ localId: null, serverId: null, row: undefined as LocalRow | undefined }));
      let row: Row | null = ids.row ?? null;
      const cloudId = ids.serverId ?? (ids.row && ids.row._sync === 'synced' ? ids.row.id : null) ?? (ids.row ? null : id);
      if (online && cloudId && ids.row?._sync !== 'pending') {
        try { row = { ...(row ?? {}), ...(await getContact(cloudId)) }; } catch { /* the kept row is shown */ }
      }
      if (live) setState({ row, cloudId: row ? cloudId : null, localId: ids.localId, loading: false });
    })();
    return () => { live = false; };
  }, [id, online, reload]);
  return state;
}

function useLedger(cloudId: string | null, online: boolean, reload: number) {
  const [state, setState] = useState<{ ledger: PartyLedger | null; error: string | null; loading: boolean }>({ ledger: null, error: null, loading: false });
  const [tick, setTick] = useState(0);
  useEffect(() => subscribe((c) => { if (c.store === 'invoices' || c.store === 'payments') setTick((t) => t + 1); }), []);
  useEffect(() => {
    if (!online || !cloudId) { setState({ ledger: null, error: null, loading: false }); return undefined; }
    let live = true;
    setState((s) => ({ ...s, loading: true }));
    contactLedger(cloudId).then((l) => { if (live) setState({ ledger: ledgerOf(l), error: null, loading: false }); },
      (e: unknown) => { if (live) setState({ ledger: null, error: e instanceof Error ? e.message : translate('Could not load the history'), loading: false }); });
    return () => { live = false; };
  }, [cloudId, online, reload, tick]);
  return state;
}


export function PartyFigures({ row, ledger, loading, online, cloudId }: { row: Row; ledger: PartyLedger | null; loading: boolean; online: boolean; cloudId: string | null }) {
  if (loading && !ledger) return <p aria-busy="true">{translate('Reading…')}</p>;
  const owed = ledger ? (ledger.duesPaise ?? ledger.outstandingPaise ?? null) : typeof row.outstandingPaise === 'number' ? row.outstandingPaise : null;
  const bills = ledger?.lines.filter((l) => l.voucherType === 'invoice') ?? null;
  const last = bills?.length ? bills[bills.length - 1].date : null;
  const owedNote = !cloudId ? translate('not synced yet') : !online ? translate('needs a connection') : translate('open bills and opening balance');
  return (
    <div className="row party-figures" style={{ gap: 10, flexWrap: 'wrap' }}>
      <Kpi label={translate('They owe you')} value={owed == null ? '—' : formatMoney(owed)} note={owedNote} tone={owed && owed > 0 ? 'accent' : undefined} />
      {(ledger?.advancesHeldPaise ?? 0) > 0 && <Kpi label={translate('Advances held')} value={formatMoney(ledger!.advancesHeldPaise!)} note={translate('not taken off what they owe')} tone="success" />}
      <Kpi label={translate('Bills')} value={bills ? String(bills.length) : '—'} />
      <Kpi label={translate('Last bill')} value={last ? dateText(last) : '—'} note={ledger && !last ? translate('none yet') : undefined} />
    </div>
  );
}

export function BalanceChart({ ledger }: { ledger: PartyLedger }) {
  const points = balancePoints(ledger);
  if (!points.length) return null;
  const values = [ledger.openingBalancePaise, ...ledger.lines.map((l) => l.runningBalancePaise)];
  const low = Math.min(0, ...values);
  const span = (Math.max(0, ...values) - low) || 1;
  const zeroY = 70 - ((0 - low) / span) * 62 - 4;
  return (
    <figure aria-label={translate('Balance over time')} style={{ margin: '8px 0' }}>
      <svg viewBox="0 0 600 70" width="100%" height="70" preserveAspectRatio="none" role="img" aria-label={translate('Balance over time')}>
        <line x1="0" x2="600" y1={zeroY} y2={zeroY} stroke="currentColor" strokeOpacity="0.25" strokeWidth="1" />
        <polyline fill="none" stroke="var(--accent)" strokeWidth="2" points={points.map((p) => `${p.x},${p.y}`).join(' ')} />
      </svg>
    </figure>
  );
}

export function PartyHistory({ ledger, error, loading, online, cloudId, name, trade, shopName, go }: {
  ledger: PartyLedger | null; error: string | null; loading: boolean; online: boolean; cloudId: string | null; name: string;
  trade: string | null; shopName: string; go?: Go;
}) {
  const [tab, setTab] = useState<HistoryTab>('all');
  const [paper, setPaper] = useState<StatementPaper>('A4');
  const words = statementWords(trade);
  const lines = (ledger?.lines ?? []).filter((l) => tab === 'all' || HISTORY_KINDS[l.voucherType as keyof typeof HISTORY_KINDS]?.filter === tab);
  const open = (kind: string, id?: string) => {
    if (!id) return;
    if (kind === 'invoice') go?.({ name: 'invoice', id });
    else if (kind === 'credit-note') go?.({ name: 'creditNote', id });
  };
  let body;
  if (!cloudId) body = <p>{translate('This party has not synced yet, so there is nothing more to show.')}</p>;
  else if (!online) body = <p>{translateWith('{0} needs a connection.', translate('The history'))}</p>;
  else if (error) body = <p className="error" role="alert">{error}</p>;
  else if (loading && !ledger) body = <SkeletonRows count={4} />;
  else if (ledger) {
    body = (
      <>
        <BalanceChart ledger={ledger} />
        <div className="row" style={{ gap: 8, flexWrap: 'wrap', margin: '8px 0' }}>
          <label>{translate('Paper')}{' '}
            <select aria-label={translate('Paper')} value={paper} onChange={(e) => setPaper(e.target.value as StatementPaper)}>
              {STATEMENT_PAPERS.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
            </select>
          </label>
          <button type="button" className="btn" onClick={() => void printHtml(statementHtml(ledger, paper, words, shopName))}>
            {translate(trade === 'kirana' ? 'Print khata' : 'Print statement')}
          </button>
          <button type="button" className="btn" onClick={() => void saveTextFile(statementFileName(trade, name), statementCsv(ledger, words), 'text/csv')}>
            {translate('Export (CSV)')}
          </button>
        </div>
        {lines.length === 0 ? <p>{translate(tab === 'all' ? 'Nothing billed or received yet.' : 'Nothing of this kind yet.')}</p> : (
          <table className="table" aria-label={words.title}>
            <thead><tr><th>{words.date}</th><th>{words.what}</th><th className="num">{words.billed}</th><th className="num">{words.received}</th><th className="num">{words.owesAfter}</th></tr></thead>
            <tbody>
              {lines.map((l, i) => {
                const opens = (l.voucherType === 'invoice' || l.voucherType === 'credit-note') && !!l.voucherId;
                return (
                  <tr key={`${l.voucherId ?? ''}-${i}`} tabIndex={opens ? 0 : undefined} style={opens ? { cursor: 'pointer' } : undefined}
                    onClick={() => open(l.voucherType, l.voucherId)} onKeyDown={(e) => { if (e.key === 'Enter') open(l.voucherType, l.voucherId); }}>
                    <td>{dateText(l.date)}</td>
                    <td><strong>{words.kinds[l.voucherType] ?? l.voucherType}</strong>{l.voucherNumber ? ` ${l.voucherNumber}` : ''}</td>
                    <td className="num">{l.debitPaise ? formatMoney(l.debitPaise) : ''}</td>
                    <td className="num" style={{ color: 'var(--success)' }}>{l.creditPaise ? formatMoney(l.creditPaise) : ''}</td>
                    <td className="num">{formatMoney(l.runningBalancePaise)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </>
    );
  }
  return (
    <section className="card" aria-label={translate('History')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <h3>{translate('History')}</h3>
      <div role="tablist" aria-label={translate('What to show')} className="row" style={{ gap: 6 }}>
        {HISTORY_TABS.map(([k, label]) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} className={`btn${tab === k ? ' primary' : ''}`} onClick={() => setTab(k)}>{translate(label)}</button>
        ))}
      </div>
      {body}
    </section>
  );
}

function useCloudCard<T>(cloudId: string | null, online: boolean, read: (id: string) => Promise<unknown>): T | null {
  const [data, setData] = useState<T | null>(null);
  useEffect(() => {
    setData(null);
    if (!online || !cloudId) return undefined;
    let live = true;
    read(cloudId).then((d) => { if (live) setData(d as T); }, () => undefined);
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cloudId, online]);
  return data;
}

type Loyalty = { rules?: { enabled?: boolean }; balance?: number; balanceValuePaise?: number; earned?: number; redeemed?: number; pending?: number;
  rows?: Array<{ date: string; invoiceNumber?: string | null; kind: string; points: number }> };
const LOYALTY_KINDS: Record<string, string> = { EARNED: 'Earned', PENDING: 'Waiting for payment', REDEEMED: 'Used on a bill' };

export function LoyaltyCard({ cloudId, online }: { cloudId: string | null; online: boolean }) {
  const l = useCloudCard<Loyalty>(cloudId, online, (id) => tradeCalls.getLoyaltyCustomer(id));
  if (!l || l.rules?.enabled === false) return null;
  return (
    <section className="card" aria-label={translate('Loyalty points')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <h3>{translate('Loyalty points')}</h3>
      <div className="row" style={{ gap: 16, flexWrap: 'wrap' }}>
        <span>{translate('Balance')} <strong>{l.balance ?? 0}</strong> · {translateWith('worth {0}', formatMoney(l.balanceValuePaise ?? 0))}</span>
        <span>{translate('Earned')} {l.earned ?? 0}</span>
        <span>{translate('Used')} {l.redeemed ?? 0}</span>
        {(l.pending ?? 0) > 0 && <span>{translate('Waiting for payment')} {l.pending}</span>}
      </div>
      {!l.rows?.length ? <p>{translate('No points earned or used yet.')}</p> : (
        <ul className="list">
          {l.rows.map((r, i) => (
            <li key={i} className="between">
              <span>{dateText(r.date)} · {r.invoiceNumber || translate('Bill')} · {translate(LOYALTY_KINDS[r.kind] ?? r.kind)}</span>
              <span style={r.kind === 'REDEEMED' ? { color: 'var(--danger)' } : undefined}>{r.kind === 'REDEEMED' ? `−${Math.abs(r.points)}` : `+${r.points}`}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

type Credit = { balancePaise?: number; vouchers?: Array<{ paymentId: string; date: string; reference?: string | null; amountPaise: number; leftPaise: number }>;
  spent?: Array<{ invoiceId: string; date: string; invoiceNumber?: string | null; amountPaise: number }> };

export function StoreCreditCard({ cloudId, online }: { cloudId: string | null; online: boolean }) {
  const c = useCloudCard<Credit>(cloudId, online, (id) => storeCreditOf(id));
  if (!c || !((c.balancePaise ?? 0) > 0 || c.vouchers?.length || c.spent?.length)) return null;
  return (
    <section className="card" aria-label={translate('Store credit')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <h3>{translate('Store credit')}</h3>
      <p>{translate('Balance')} <strong>{formatMoney(c.balancePaise ?? 0)}</strong></p>
      <ul className="list">
        {(c.vouchers ?? []).map((v) => (
          <li key={v.paymentId} className="between"><span>{dateText(v.date)} · {v.reference || translate('Store credit')}</span>
            <span>{translateWith('{0} of {1} left', formatMoney(v.leftPaise), formatMoney(v.amountPaise))}</span></li>
        ))}
        {(c.spent ?? []).map((s) => (
          <li key={s.invoiceId} className="between"><span>{dateText(s.date)} · {translateWith('Used on bill {0}', s.invoiceNumber ?? '')}</span>
            <span style={{ color: 'var(--danger)' }}>− {formatMoney(s.amountPaise)}</span></li>
        ))}
      </ul>
      {(c.balancePaise ?? 0) > 0 && <p className="hint">{translate('Spend it from the bill: open an issued bill and press Use store credit.')}</p>}
    </section>
  );
}

export function WhatTheyBought({ ids }: { ids: string[] }) {
  const bills = useLocalRows('invoices');
  const items = useMemo(() => (bills ? boughtItems(bills as never, ids) : null), [bills, ids]);
  return (
    <section className="card" aria-label={translate('What they bought')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <h3>{translate('What they bought')}</h3>
      {!items ? <SkeletonRows count={3} /> : !items.length ? <p>{translate('No issued bills with items on this computer yet.')}</p> : (
        <table className="table">
          <thead><tr><th>{translate('Item')}</th><th className="num">{translate('Quantity')}</th><th className="num">{translate('Bills')}</th><th>{translate('Last bought')}</th></tr></thead>
          <tbody>{items.map((it) => (
            <tr key={`${it.name}-${it.lastDay}`}><td>{it.name}</td><td className="num">{it.quantity}{it.unit ? ` ${it.unit}` : ''}</td><td className="num">{it.bills}</td><td>{it.lastDay ? dateText(it.lastDay) : '—'}</td></tr>
          ))}</tbody>
        </table>
      )}
    </section>
  );
}

export function PartyPage({ id, business, go, onBack, onChanged }: {
  id: string; business?: Row | null; go?: Go; onBack: () => void; onChanged?: () => void; onSignedOut?: unknown;
}) {
  const online = useOnline();
  const [reload, setReload] = useState(0);
  const [editing, setEditing] = useState(false);
  const party = useParty(id, online, reload);
  const ledger = useLedger(party.cloudId, online, reload);
  const trade = typeof business?.industryType === 'string' ? business.industryType : null;
  const canEdit = hasBox(business as { myBoxes?: unknown } | null, 'contacts.edit') || hasBox(business as { myBoxes?: unknown } | null, 'contacts.delete');
  const ids = useMemo(() => [party.localId, party.cloudId].filter((x): x is string => !!x), [party.localId, party.cloudId]);
  const shopName = String(business?.tradeName || business?.legalName || '');
  if (party.loading) return <SkeletonRows count={4} />;
  if (!party.row) return <div className="page"><button type="button" className="btn" onClick={onBack}>{translate('Back to customers')}</button><p>{translate('This party is not on this computer yet. Connect to the internet and try again.')}</p></div>;
  const row = party.row;
  const name = String(row.displayName || translate('Customer'));
  const bounce = emailBounceOf(row);
  const bounceText = bounce === 'complained'
    ? translate('This customer marked our mail as spam. Do not send more e-mail to this address.')
    : translate('Mail to this address could not be delivered. Check the address or send by WhatsApp.');
  return (
    <div className="page party-page" style={{ display: 'grid', gap: 14 }}>
      <header className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div>
          <h2 style={{ margin: 0 }}>{name}</h2>
          {row._sync === 'pending' && <span className="pill pending">{translate('not yet sent')}</span>}
          <div className="muted">{[row.gstin ? String(row.gstin) : translate('Unregistered'), row.phone ? String(row.phone) : ''].filter(Boolean).join(' · ')}
            {bounce && <> <span className="pill warning" title={bounceText}>{translate(bounce === 'complained' ? 'Marked as spam' : 'E-mail bounced')}</span> <small>{bounceText}</small></>}
          </div>
        </div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={onBack}>{translate('Back to customers')}</button>
          {party.cloudId && <button type="button" className="btn primary" onClick={() => go?.({ name: 'recordPayment', prefill: { contactId: party.cloudId } })}>{translate('Receive payment')}</button>}
          {canEdit && <button type="button" className="btn" onClick={() => setEditing((e) => !e)}>{translate(editing ? 'Close the form' : 'Edit details')}</button>}
        </div>
      </header>
      {editing && <PartyCard id={party.localId ?? id} business={business} onClose={() => setEditing(false)} onChanged={() => { setReload((n) => n + 1); onChanged?.(); }} />}
      <PartyFigures row={row} ledger={ledger.ledger} loading={ledger.loading} online={online} cloudId={party.cloudId} />
      <PartyHistory ledger={ledger.ledger} error={ledger.error} loading={ledger.loading} online={online} cloudId={party.cloudId} name={name} trade={trade} shopName={shopName} go={go} />
      {isLoyaltyOn(business as { hiddenModules?: unknown } | null) && <LoyaltyCard cloudId={party.cloudId} online={online} />}
      {isSupplier(row) && <SupplierDetails row={party.cloudId ? { ...row, id: party.cloudId } : row} business={business} onEdit={canEdit ? () => setEditing(true) : undefined} />}
      <StoreCreditCard cloudId={party.cloudId} online={online} />
      <WhatTheyBought ids={ids} />
      {party.cloudId && isCustomer(row) && isLoyaltyOn(business as { hiddenModules?: unknown } | null) &&
        <PartyTradePanel cloudId={party.cloudId} online={online} name={name} phone={row.phone ? String(row.phone) : null} shopName={shopName} />}
    </div>
  );
}
