// The home of buying: the shop's purchase bills a page at a time from the cloud (nothing of them is
// kept on this computer), their totals, late payments to small suppliers, tabs by stage and search.
import { useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, todayLocal } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { docFeatureOn } from '../../shell/trade/docFeature';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { AiButton, useAiConsent } from '../../assistant/consent';
import { DocActionBar } from '../../print/share/DocActionBar';
import { useTrade } from '../../trades/useTrade';
import {
  MSME_DUE_RULE, PURCHASE_STAGE_TABS, billStagePill, isOverdue, msmeDueHeadline, msmeDueLine, pageButtons, pageQuery, summaryFigures,
  type BillPage, type BillRow, type MsmeDueItem,
} from './rules';
import { billLabel } from '../view/rules';
import './list.css';

export interface PurchasesProps { go: (r: Route) => void; business?: DeskBusiness | null; onSignedOut?: () => void }

const GRID = '1.3fr 1.8fr 1fr 1fr 0.9fr 150px';

function SmallSuppliers({ onSignedOut }: { onSignedOut?: () => void }) {
  // A failing request simply shows no notice.
  const due = useLoad(() => documentCalls.getPurchasesSuppliersMsmeDue<{ count?: number; items?: MsmeDueItem[] }>().catch(() => null), [], onSignedOut);
  const count = due.data?.count ?? 0;
  if (!(count > 0)) return null;
  return (
    <div className="notice pbl-msme" role="status">
      <b>{translate('Payments to small suppliers')}</b>
      <div>{msmeDueHeadline(count, translateWith)}</div>
      <ul>{(due.data?.items ?? []).slice(0, 5).map((i) => <li key={i.id}>{msmeDueLine(i, formatMoney, translateWith)}</li>)}</ul>
      <div className="muted">{translate(MSME_DUE_RULE)}</div>
    </div>
  );
}

function Row({ r, today, go }: { r: BillRow; today: string; go: (r: Route) => void }) {
  const open = () => go({ name: 'purchaseBill', id: r.id });
  const pill = billStagePill(r, today, translate);
  const overdue = isOverdue(r, today);
  const who = r.vendorName?.trim() || '';
  const menu = [
    { label: translate('Pay supplier'), run: open },
    ...(r.stage === 'DRAFT' ? [] : [{ label: translate('Return to supplier (debit note)'), run: () => go({ name: 'supplierDebitNote', billId: r.id, billLabel: billLabel(r, translate) }) }]),
  ];
  return (
    <div role="row" className="pbl-row" style={{ gridTemplateColumns: GRID }} data-testid="bill-row">
      <span role="cell">
        <b>{r.billNumber?.trim() || translate('— draft —')}</b>
        <span className="muted pbl-small">{r.billDate ? dateText(r.billDate) : ''}</span>
        <button type="button" className="btn link pbl-small" onClick={open}>{translate('Open · pay · take in')}</button>
      </span>
      <span role="cell">
        <span>{who || translate('No vendor yet')}</span>
        <span className="muted pbl-small">{r.vendorGstin?.trim() || translate('Unregistered')}</span>
        {r.in2b === 'NOT_YET' && (
          <span className="pill warning" title={translate('The credit can be claimed only once the supplier files it and it shows in your GSTR-2B')}>
            {translate('Not in 2B yet')}</span>
        )}
      </span>
      <span role="cell" className="num">{formatMoney(r.totalPaise ?? 0)}</span>
      <span role="cell" className={overdue ? 'pbl-overdue' : undefined}>{r.dueDate ? dateText(r.dueDate) : '—'}</span>
      <span role="cell" style={{ textAlign: 'center' }}>
        {pill ? <span className={`pill ${pill.tone}`}>{pill.label}</span> : <span className="pill neutral" aria-hidden="true" style={{ minWidth: 50, opacity: 0.4 }}>&nbsp;</span>}
      </span>
      <span role="cell">
        <DocActionBar compact id={r.id} number={r.billNumber ?? null} totalPaise={r.totalPaise ?? null} party={who || null}
          output={r.stage === 'DRAFT' ? null : 'PURCHASE_BILL'} menu={menu} />
      </span>
    </div>
  );
}

export function Purchases({ go, business, onSignedOut }: PurchasesProps) {
  const trade = useTrade();
  const consent = useAiConsent();
  const [tab, setTab] = useState('');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const list = useLoad(() => documentCalls.listPurchasesBills<BillPage>(pageQuery(tab, search, page)), [tab, search.trim(), page], onSignedOut);
  const today = todayLocal();
  const rows = Array.isArray(list.data?.items) ? list.data!.items! : [];
  const total = list.data?.pagination?.total ?? rows.length;
  const shop = (business?.tradeName || business?.legalName || '') as string;
  const figures = summaryFigures(list.data?.summary ?? null, formatMoney, translate, translateWith);
  const scan = () => go({ name: 'docScan' });

  return (
    <div className="page pbl">
      <div className="between pbl-head">
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{translate('Purchase Bills')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{shop.trim()
            ? translateWith('Vendor bills and payables for {0} — many filed straight from Smart Doc Scan.', shop.trim())
            : translateWith('Vendor bills and payables{0} — many filed straight from Smart Doc Scan.', '')}</div>
        </div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          <AiButton onGo={scan}>{translate('Scan Bill')}</AiButton>
          {docFeatureOn(trade.trade, trade.sections, 'purchaseOrders') && (
            <button type="button" className="btn" onClick={() => go({ name: 'purchaseOrders' })}>{translate('Purchase Orders')}</button>
          )}
          <button type="button" className="btn primary" onClick={() => go({ name: 'newPurchaseBill' })}>{translate('+ New Purchase Bill')}</button>
        </div>
      </div>

      <SmallSuppliers onSignedOut={onSignedOut} />

      <div className="pbl-figures">
        {figures.map((f) => (
          <div key={f.key} className="card pbl-figure" data-testid={`figure-${f.key}`}>
            <div className="muted pbl-figure-label">{f.label}</div>
            <div className="pbl-figure-value">{f.value}</div>
            <div className="muted pbl-small">{f.note}</div>
          </div>
        ))}
      </div>

      {list.slow && <SlowBanner />}
      {list.error && rows.length > 0 && <div className="error" role="alert">{list.error}</div>}

      <div className="card pbl-card">
        <div className="between pbl-bar">
          <div role="tablist" aria-label={translate('Purchase Bills')} className="row" style={{ gap: 4, flexWrap: 'wrap' }}>
            {PURCHASE_STAGE_TABS.map((t) => (
              <button key={t.value} type="button" role="tab" aria-selected={tab === t.value} className={`btn${tab === t.value ? ' primary' : ''}`}
                onClick={() => { setTab(t.value); setPage(1); }}>{translate(t.label)}</button>
            ))}
          </div>
          <input className="input" type="search" value={search} aria-label={translate('Search purchase bills')} placeholder={translate('Search bills or vendors…')}
            onChange={(e) => { setSearch(e.target.value); setPage(1); }} style={{ minWidth: 200 }} />
        </div>
        {list.error && rows.length === 0 && !list.loading
          ? <ErrorCard error={list.cause ?? list.error} onRetry={list.reload} />
          : !list.data && list.loading
            ? <SkeletonRows count={5} />
            : rows.length === 0
              ? (
                <EmptyState glyph="▤" example={<span>{translate('ST/2291 · Shree Traders · ₹18,450.00')}</span>}
                  title={translate('No supplier bills yet')}
                  body={translate('Photograph a supplier bill and the reader pulls out the supplier, the number and the amount — you check it and save. The input credit posts at the same moment.')}
                  cta={translate('Scan a bill')} onCta={() => void consent.guard(scan)()} ctaOff={consent.off}
                  alt={translate('Enter one by hand')} onAlt={() => go({ name: 'newPurchaseBill' })}
                  tips={[translate('ITC posts on save'), translate('Take the goods in'), translate('As many items as the paper has')]} />
              )
              : (
                <div role="table" aria-label={translate('Purchase Bills')}>
                  <div role="row" className="muted pbl-row pbl-headrow" style={{ gridTemplateColumns: GRID }}>
                    <span role="columnheader">{translate('Bill')}</span>
                    <span role="columnheader">{translate('Supplier')}</span>
                    <span role="columnheader" className="num">{translate('Amount')}</span>
                    <span role="columnheader">{translate('Due Date')}</span>
                    <span role="columnheader" style={{ textAlign: 'center' }}>{translate('Status')}</span>
                    <span role="columnheader" />
                  </div>
                  {rows.map((r) => <Row key={r.id} r={r} today={today} go={go} />)}
                </div>
              )}
        <div className="between pbl-foot">
          <span className="muted">{translateWith('Showing {0} of {1} bills', rows.length, total)}</span>
          <span className="row" style={{ gap: 4 }}>
            {pageButtons(list.data?.pagination?.totalPages).map((n) => (
              <button key={n} type="button" className={`btn${n === page ? ' primary' : ''}`} aria-current={n === page ? 'page' : undefined}
                onClick={() => setPage(n)}>{n}</button>
            ))}
          </span>
        </div>
      </div>
      {consent.notice}
    </div>
  );
}
