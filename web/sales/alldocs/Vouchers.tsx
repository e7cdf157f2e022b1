// All documents: every kind of transaction document the trade keeps, one tab per kind, each row
// opening the document on its own desk. Making and converting happen there; this only finds.
import { useState } from 'react';
import { listGenericCollection, type GenericRow } from '../../cloud/endpoints/generic';
import { translate, translateWith } from '../../i18n/translate';
import { ReceiptCard } from '../../print/share/ReceiptCard';
import { PrintShareCard } from '../../print/share/PrintShareCard';
import { dateText, formatMoney } from '../../shell/format';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { tradeWords } from '../../shell/trade/menus';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { tradeProfile } from '../../trades/tradeProfile';
import { ListTabs } from '../../billing/editor/layout';
import { hasQuotations, kindList, printable, tabsForDocs, type VoucherTab } from './tabs';

export interface VouchersProps { go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }

export function Vouchers({ go, onSignedOut, business }: VouchersProps) {
  const trade = (business?.industryType as string | null | undefined) ?? null;
  const sections = (business?.sections as string[] | null | undefined) ?? null;
  const docs = tradeProfile(trade, sections).docs as readonly string[];
  const tabs = tabsForDocs(docs);
  const returnWord = String((tradeWords(trade) as unknown as Record<string, string | undefined>).returnTile ?? 'Credit Note');
  const labelOf = (t: VoucherTab) => (t.label === 'returnTile' ? translate(returnWord) : translate(t.label));
  const [tabKey, setTabKey] = useState(tabs[0]?.key ?? 'payment');
  const [chosen, setChosen] = useState<string | null>(null);
  const tab = tabs.find((t) => t.key === tabKey) ?? tabs[0];
  const list = useLoad(async () => ({ key: tab.key, ...(await listGenericCollection(tab.path!)) }), [tab.key], onSignedOut);
  // Rows of the tab before are not shown while this tab's rows are on their way.
  const data = list.data && list.data.key === tab.key ? list.data : null;
  const rows = data?.rows ?? null;
  const kinds = kindList(docs);

  const choose = (key: string) => {
    const t = tabs.find((x) => x.key === key);
    if (t?.route) { go(t.route); return; }
    setTabKey(key);
    setChosen(null);
  };
  const chosenRow = rows?.find((r) => r.id === chosen) ?? null;
  const toggle = (id: string) => setChosen((c) => (c === id ? null : id));

  return (
    <div className="sales-desk vouchers">
      <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14 }}>
        <div style={{ flex: 1 }}>
          <h1 style={{ fontSize: 30, margin: 0 }}>{translate('All Documents')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translateWith('{0} - every transaction type in one place.', kinds)}</div>
        </div>
        <button type="button" className="btn primary" onClick={() => go({ name: 'newTransaction' })}>{translate('+ New Voucher')}</button>
      </div>
      {list.slow && <SlowBanner />}
      <div className="card" style={{ overflow: 'hidden' }}>
        <ListTabs options={tabs.map((t) => ({ value: t.key, label: t.route ? `${labelOf(t)} ↗` : labelOf(t) }))} value={tab.key}
          onChange={choose} label={translate('All Documents')} />
        {!rows && list.loading && <SkeletonRows count={5} />}
        {!rows && !list.loading && list.error !== null && <div style={{ padding: 16 }}><ErrorCard error={list.cause} onRetry={list.reload} /></div>}
        {rows && list.error !== null && <div className="field-error" role="alert" style={{ padding: '8px 16px' }}>{list.error}</div>}
        {rows && rows.length === 0 && (
          <div className="empty" style={{ padding: '32px 20px', textAlign: 'center' }}>
            <div aria-hidden="true" style={{ fontSize: 30 }}>☷</div>
            <div style={{ fontWeight: 600, fontSize: 15 }}>{translate('No vouchers raised')}</div>
            <div className="muted" style={{ fontSize: 13 }}>
              {translateWith('{0} all live together here.', kinds)}
              {hasQuotations(docs) ? translate(' A quotation that a customer accepts becomes an invoice without being retyped.') : ''}
            </div>
            <div className="row" style={{ gap: 8, justifyContent: 'center', marginTop: 10, flexWrap: 'wrap' }}>
              {hasQuotations(docs) && <span className="pill">{translate('A quote converts to an invoice')}</span>}
              {docs.includes('challan') && <span className="pill">{translate('A challan tracks delivery')}</span>}
              {docs.includes('purchaseOrder') && <span className="pill">{translate('A PO tracks what is due in')}</span>}
            </div>
          </div>
        )}
        {rows && rows.length > 0 && (
          <div className="doc-paper-scroll">
            <table className="table sales-desk-table" style={{ width: '100%' }}>
              <thead><tr><th>{translate('Voucher')}</th><th>{translate('Party')}</th><th>{translate('Date')}</th><th className="num">{translate('Amount')}</th><th>{translate('Status')}</th></tr></thead>
              <tbody>
                {rows.map((r) => <VoucherRowView key={r.id} tab={tab} row={r} go={go} onButton={() => toggle(r.id)} />)}
              </tbody>
            </table>
            <div className="muted" style={{ padding: '8px 16px', fontSize: 12 }}>{translateWith('Showing {0} of {1}', rows.length, data!.total)}</div>
          </div>
        )}
      </div>
      {chosenRow && tab.key === 'payment' && <ReceiptCard paymentId={chosenRow.id} onClose={() => setChosen(null)} />}
      {chosenRow && tab.key !== 'payment' && tab.template && (
        <PrintShareCard documentType={tab.template} documentId={chosenRow.id} documentNumber={chosenRow.number}
          totalPaise={chosenRow.amountPaise} customerName={chosenRow.partyName} onSignedOut={onSignedOut} />
      )}
      <div className="muted" style={{ fontSize: 12, marginTop: 12 }}>
        {translate('Creating and converting vouchers happens on each type\'s own screen. This list is where you find them.')}
      </div>
    </div>
  );
}

function VoucherRowView({ tab, row, go, onButton }: { tab: VoucherTab; row: GenericRow; go: (r: Route) => void; onButton: () => void }) {
  const opens = tab.opens;
  const numberText = row.number ?? translate('— unnumbered —');
  const button = tab.key === 'payment'
    ? <button type="button" className="btn link" title={translate('Receipt')} onClick={(e) => { e.stopPropagation(); onButton(); }}>{row.number ?? translate('Receipt')}</button>
    : printable(tab, row)
      ? <button type="button" className="btn link" title={translate('Preview, print, email or share')} onClick={(e) => { e.stopPropagation(); if (opens) go(opens(row)); else onButton(); }}>{numberText}</button>
      : <b>{numberText}</b>;
  return (
    <tr className={opens ? 'clickable' : undefined} tabIndex={opens ? 0 : undefined} onClick={opens ? () => go(opens(row)) : undefined}
      onKeyDown={opens ? (e) => { if (e.key === 'Enter' && e.target === e.currentTarget) go(opens(row)); } : undefined}>
      <td>{button}</td>
      <td>{row.partyName ?? '—'}</td>
      <td>{row.date ? dateText(row.date) : '—'}</td>
      <td className="num">{row.amountPaise == null ? '—' : formatMoney(row.amountPaise)}</td>
      <td>{row.status ? <span className="pill">{row.status}</span> : '—'}</td>
    </tr>
  );
}
