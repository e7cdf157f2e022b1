// The receipt of a bill saved on this computer, drawn here because the cloud has not rendered it
// yet. It prints alone through the system print dialog.
import { useEffect, useMemo, useRef, useState } from 'react';
import { all, get } from '../cloud/localdb';
import { translate } from '../i18n/translate';
import { useTrade } from '../trades/useTrade';
import {
  FOOTER_LINE, localBillPill, offlineReceiptModel, tradeReceiptExtras, type LocalBill, type ReceiptBusiness,
  type ReceiptExtras, type ReceiptRow,
} from './offlineReceipt';
import { printElement } from './printWindow';
import '../styles/print.css';

function text(v: unknown): string {
  return typeof v === 'string' ? v.trim() : '';
}

function nameOf(row: Record<string, unknown> | undefined): string {
  return row ? text(row.name) || text(row.displayName) || text(row.tradeName) || text(row.legalName) : '';
}

/** The customer and, for a workshop bill, the mechanic, from the local contacts. */
function useReceiptNames(bill: LocalBill): { customer: string; mechanic: string } {
  const [names, setNames] = useState({ customer: '', mechanic: '' });
  useEffect(() => {
    let live = true;
    void (async () => {
      let customer = '';
      let mechanic = '';
      try {
        if (bill.contactLocalId) customer = nameOf(await get('contacts', bill.contactLocalId) as Record<string, unknown> | undefined);
        const mech = text(bill.tradeFields?.mechanicContactId);
        if (mech) {
          const rows = await all('contacts');
          mechanic = nameOf(rows.find((r) => r.serverId === mech || r.id === mech) as Record<string, unknown> | undefined);
        }
      } catch {
        /* a receipt without the names still prints */
      }
      if (live) setNames({ customer, mechanic });
    })();
    return () => { live = false; };
  }, [bill.contactLocalId, bill.tradeFields]);
  return names;
}

function Row({ row }: { row: ReceiptRow }) {
  return (
    <div style={{ marginBottom: 4 }}>
      <div className="or-bold">{row.name}</div>
      <div className="or-small">{row.detail}</div>
      {row.split && <div className="or-small">{row.split}</div>}
      {row.extra.map((e, i) => <div key={i} className="or-small">{e}</div>)}
    </div>
  );
}

export interface OfflineReceiptProps {
  business: ReceiptBusiness | null | undefined;
  bill: LocalBill;
  onClose: () => void;
  /** In place of the shop's own trade pieces, each one given. */
  extras?: ReceiptExtras;
}

export function OfflineReceipt({ business, bill, onClose, extras }: OfflineReceiptProps) {
  const names = useReceiptNames(bill);
  const trade = useTrade();
  const mechanicId = text(bill.tradeFields?.mechanicContactId);
  const own = useMemo(
    () => tradeReceiptExtras(trade, (id) => (id === mechanicId ? names.mechanic : null)),
    [trade, mechanicId, names.mechanic],
  );
  const paper = useRef<HTMLDivElement>(null);
  const [copied, setCopied] = useState(false);
  const model = offlineReceiptModel(business, bill, names, { ...own, ...extras });
  if (!model) return <div role="status">{translate('Loading your business details…')}</div>;
  const pill = localBillPill(bill);

  const share = async () => {
    const nav = navigator as Navigator & { share?: (data: { title: string; text: string }) => Promise<void> };
    if (typeof nav.share === 'function') {
      try {
        await nav.share({ title: model.shareTitle, text: model.shareText });
      } catch {
        /* a cancelled share sheet changes nothing */
      }
      return;
    }
    try {
      await navigator.clipboard.writeText(model.shareText);
      setCopied(true);
    } catch {
      /* no clipboard: nothing to do */
    }
  };

  return (
    <div>
      <div ref={paper} className="offline-receipt" data-theme="light">
        <div className="or-centre or-bold">{model.shopName}</div>
        {model.gstin && <div className="or-centre">GSTIN {model.gstin}</div>}
        {model.licences.map(([label, value], i) => <div key={i} className="or-centre or-small">{label} {value}</div>)}
        <div className="or-centre or-bold" style={{ marginTop: 4 }}>{model.title}</div>
        {model.declaration && <div className="or-centre or-small">{model.declaration}</div>}
        {model.number && (
          <div className="or-centre"><span className="or-bold">{model.number}</span>{model.when ? ` · ${model.when}` : ''}</div>
        )}
        {model.billTo && <div>{model.billTo}</div>}
        {model.placeOfSupply && <div>{model.placeOfSupply}</div>}
        {model.headerPairs.map((p, i) => <div key={i}>{p.label}: {p.value}</div>)}
        <hr className="or-rule" />
        {model.lines.map((row, i) => <Row key={`l${i}`} row={row} />)}
        {model.charges.map((row, i) => <Row key={`c${i}`} row={row} />)}
        <hr className="or-rule" />
        {model.totals.map((tot, i) => (tot.note
          ? <div key={i} className="or-small">{tot.label}</div>
          : (
            <div key={i} className={tot.bold ? 'or-row or-bold' : 'or-row'}>
              <span>{tot.label}</span><span>{tot.value}</span>
            </div>
          )))}
        {model.notes && <div className="or-pre" style={{ marginTop: 6 }}><span className="or-bold">{translate('Notes')}</span>{'\n'}{model.notes}</div>}
        {model.terms && <div className="or-pre" style={{ marginTop: 6 }}><span className="or-bold">{translate('Terms')}</span>{'\n'}{model.terms}</div>}
        {model.savedNote && <div className="or-small" style={{ marginTop: 6 }}>{model.savedNote}</div>}
        <div className="or-centre" style={{ marginTop: 8 }}>{translate('Thank you, visit again')}</div>
        <div className="or-centre or-small">{FOOTER_LINE}</div>
      </div>
      <div className="offline-receipt-actions no-print">
        {pill && <span className={`pill pill-${pill.tone}`}>{pill.text}</span>}
        <button type="button" className="btn primary" onClick={() => printElement(paper.current)}>
          {model.numbered ? translate('Print or save PDF') : translate('Print estimate receipt')}
        </button>
        {model.numbered && (
          <button type="button" className="btn" onClick={() => void share()}>
            {copied ? translate('Copied') : translate('Share')}
          </button>
        )}
        <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
      </div>
    </div>
  );
}
