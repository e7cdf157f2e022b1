// The extra actions of one bill, shared by the list rows and the invoice view (detail form).
import { useEffect, useState } from 'react';
import type { Route } from '../../shell/frame/route';
import { cancelInvoice, getInvoice } from '../../cloud/endpoints/invoices';
import { invoicePaymentHistory } from '../../cloud/endpoints/payments';
import { Modal } from '../../shell/kit/Modal';
import { formatMoney, dateText } from '../../shell/format';
import { markText, translate, translateWith } from '../../i18n/translate';
import { IMPORTED, mayCancel, type ListedBill } from './invoiceListRules';
import { DocActionBar, type DocMenuItem } from '../../print/share';
import { paymentRowsOf, type PaymentRow } from './invoiceViewRules';


export const PAY_MODE_WORDS: Record<string, string> = {
  CASH: markText('Cash'), UPI: markText('UPI'), BANK: markText('Bank transfer'), CARD: markText('Card'), CHEQUE: markText('Cheque'), OTHER: markText('Other'),
};

/** A new bill's prefill from an old one: its customer and item lines, without its charges. */
export function duplicatePrefill(bill: Record<string, unknown>): Record<string, unknown> {
  const contact = bill.contact as { id?: string; displayName?: string; phone?: string } | undefined;
  const contactId = (bill.contactId as string | undefined) ?? contact?.id;
  const lines = ((bill.lines as Array<Record<string, unknown>> | undefined) ?? []).filter((l) => l.productId && !l.isCharge);
  return {
    customer: contactId ? { contactId, displayName: contact?.displayName ?? (bill.buyerSnapshot as { displayName?: string } | undefined)?.displayName ?? '', phone: contact?.phone ?? null } : null,
    transcript: null,
    items: lines.map((l) => ({
      spokenName: String(l.sourceName ?? l.description ?? ''), quantity: String(l.quantity ?? '1'),
      match: { productId: l.productId, name: l.sourceName ?? l.description ?? '', hsnCode: l.hsnCode ?? null, gstRateBps: l.gstRateBps ?? 0 },
    })),
  };
}

export function PaymentHistory({ invoiceId, onClose }: { invoiceId: string; onClose: () => void }) {
  const [rows, setRows] = useState<PaymentRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    invoicePaymentHistory(invoiceId).then((r) => { if (live) setRows(paymentRowsOf(r)); }, (e) => { if (live) setError(e instanceof Error ? e.message : String(e)); });
    return () => { live = false; };
  }, [invoiceId]);
  return (
    <Modal title={translate('Payment history')} onClose={onClose}>
      {error ? <div className="error" role="alert">{error}</div>
        : rows === null ? <div className="muted">{translate('Loading…')}</div>
          : rows.length === 0 ? <div className="muted">{translate('Nothing has been paid against this bill yet.')}</div>
            : rows.map((p) => {
              const { reversed } = p;
              const parts = [dateText(p.receivedAt ? String(p.receivedAt) : null), translate(PAY_MODE_WORDS[String(p.source ?? '')] ?? String(p.source ?? '')),
                p.reference ?? '', reversed ? translate('reversed') : ''].filter(Boolean);
              return (
                <div key={p.rowId} className="between" style={{ padding: '6px 0', borderBottom: '1px solid var(--divider)' }}>
                  <span>{parts.join(' · ')}</span>
                  <b style={{ textDecoration: reversed ? 'line-through' : undefined }}>{formatMoney(p.amountPaise)}</b>
                </div>
              );
            })}
    </Modal>
  );
}

/** Asks before a cancel; an issued bill's cancel carries its reason, which the cloud keeps. */
export function CancelAsk({ bill, onDone, onClose }: { bill: ListedBill; onDone: () => void; onClose: () => void }) {
  const draft = bill.status === 'DRAFT';
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const go = async () => {
    setBusy(true); setError(null);
    try { await cancelInvoice(String(bill.serverId ?? bill.id), draft ? null : reason); onDone(); }
    catch (e) { setError(e instanceof Error ? e.message : translate('That did not work')); setBusy(false); }
  };
  return (
    <Modal title={draft ? translate('Discard draft') : translate('Cancel invoice')} onClose={onClose}>
      <p style={{ marginTop: 0 }}>{draft ? translate('Discard this draft? It cannot be brought back.')
        : translateWith('Cancel {0}? Its number stays used and GSTR-1 reports it as cancelled.', bill.invoiceNumber ?? '')}</p>
      {!draft && (
        <label style={{ display: 'block' }}>{translate('Why is it being cancelled?')}
          <input className="input" value={reason} maxLength={300} onChange={(e) => setReason(e.target.value)} style={{ width: '100%', marginTop: 4 }} /></label>
      )}
      {error && <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div>}
      <div className="row" style={{ justifyContent: 'flex-end', gap: 8, marginTop: 14 }}>
        <button type="button" className="btn" onClick={onClose}>{translate('Keep it')}</button>
        <button type="button" className="btn primary danger" disabled={busy || (!draft && !reason.trim())} onClick={() => void go()}>
          {busy ? translate('Cancelling…') : draft ? translate('Yes, discard it') : translate('Yes, cancel it')}</button>
      </div>
    </Modal>
  );
}

/** A delivery challan's start from a bill: its customer and its item lines. */
export function challanFrom(bill: Record<string, unknown>, customer: { id: string; name: string }): Record<string, unknown> {
  const lines = ((bill.lines as Array<Record<string, unknown>> | undefined) ?? []).filter((l) => l.productId && !l.isCharge);
  return { customer, lines: lines.map((l) => ({ productId: l.productId, sourceName: String(l.sourceName ?? l.description ?? ''), quantity: String(l.quantity ?? '1') })) };
}

export interface InvoiceMenuProps {
  invoice: ListedBill; go: (r: Route) => void; reload: () => void; detail?: boolean; restaurant?: boolean;
  /** The trade makes delivery challans (see `docFeatureOn`). */
  challans?: boolean; customerName?: string;
  /** The trade makes sales debit notes. */
  debitNotes?: boolean;
  /** In a list row: the bill's share target and its Edit, beside the menu. */
  share?: { phone?: string | null; email?: string | null; onEdit?: () => void };
  /** The print layout chosen for this bill; none prints the shop's default. */
  template?: string | null;
}

/** The bill's action bar: Share, Print and Edit where they apply, and the bill's own menu items. */
export function InvoiceMenu({ invoice, go, reload, detail = false, restaurant = false, challans = false, debitNotes = false, customerName = '', share, template }: InvoiceMenuProps) {
  const [panel, setPanel] = useState<'history' | 'cancel' | null>(null);
  const id = String(invoice.serverId ?? invoice.id);
  const issued = invoice.status === 'ISSUED';
  const balance = invoice.balanceDuePaise ?? 0;
  const menu: DocMenuItem[] = [
    { label: translate('Duplicate'), run: async () => go({ name: 'newInvoice', prefill: duplicatePrefill(await getInvoice(id)) }) },
  ];
  if (issued && balance > 0 && !detail) {
    menu.push({ label: translate('Receive payment'), run: () => go({ name: 'recordPayment', prefill: { contactId: invoice.contactId ?? undefined, invoiceId: id, amountPaise: balance } }) });
  }
  if (issued && !(detail && restaurant)) {
    menu.push({ label: restaurant ? translate('Refund') : translate('Return (credit note)'), run: () => go({ name: 'creditNote', mode: 'new', invoiceId: id }) });
  }
  if (issued && debitNotes) {
    menu.push({ label: translate('Charge more (debit note)'), run: () => go({ name: 'salesDebitNote', invoiceId: id, customer: customerName }) });
  }
  if (issued && invoice.contactId && challans) {
    menu.push({ label: translate('Delivery challan'), run: async () => go({ name: 'challans', mode: 'new', from: challanFrom(await getInvoice(id), { id: String(invoice.contactId), name: customerName }) }) });
  }
  if (issued) menu.push({ label: translate('Payment history'), run: () => setPanel('history') });
  if (issued) menu.push({ label: translate('E-invoice & e-way bill'), run: () => go({ name: 'eInvoice', invoiceId: id }) });
  if (!detail && mayCancel(invoice) && invoice.origin !== IMPORTED) menu.push({ label: translate('Cancel invoice'), run: () => setPanel('cancel'), danger: true });
  if (!detail && invoice.status === 'DRAFT') menu.push({ label: translate('Discard draft'), run: () => setPanel('cancel'), danger: true });
  const numbered = issued && Boolean(invoice.invoiceNumber);
  return (
    <>
      <DocActionBar compact id={id} menu={menu} onEdit={share?.onEdit}
        {...(share ? { output: numbered ? 'INVOICE' : null, number: invoice.invoiceNumber ?? null, totalPaise: invoice.totalPaise ?? null,
          party: customerName || null, phone: share.phone ?? null, email: share.email ?? null, template: template ?? null } : {})} />
      {panel === 'history' && <PaymentHistory invoiceId={id} onClose={() => setPanel(null)} />}
      {panel === 'cancel' && <CancelAsk bill={invoice} onClose={() => setPanel(null)} onDone={() => { setPanel(null); reload(); }} />}
    </>
  );
}
