// A payment's receipt card: the receipt made (or found) in the cloud, shown as its A5 pages, and
// printed, saved, e-mailed or sent on WhatsApp from here.
import { useEffect, useState } from 'react';
import { saveBlobAs } from '../../cloud/desktop';
import { translate, translateWith } from '../../i18n/translate';
import { customShareMessage } from '../../messaging/shareFacts';
import { whatsAppLink } from '../../messaging/shareTexts';
import type { DocumentPages } from '../delivery';
import { PageImages } from '../PageImages';
import { SHEET_IMAGE_WIDTH } from '../printing';
import { printHtml, sheetPagesHtml } from '../printWindow';
import {
  createPaymentReceipt, downloadReceiptPdf, emailReceipt, getReceiptPages, getReceiptPreview, whatsappReceipt,
  type ReceiptPreview,
} from '../receipt';
import { downloadFileName, isEmailAddress, isNotConnected, openHttpsLink, useShareActions } from './documentShare';

export interface ReceiptCardProps {
  paymentId: string;
  customerEmail?: string | null;
  onClose: () => void;
}

const failureText = (e: unknown): string => (e instanceof Error && e.message ? e.message : translate('That did not work'));

export function ReceiptCard({ paymentId, customerEmail, onClose }: ReceiptCardProps) {
  const [preview, setPreview] = useState<ReceiptPreview | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [pages, setPages] = useState<DocumentPages | 'failed' | null>(null);
  const [email, setEmail] = useState(customerEmail ?? '');
  const [waLink, setWaLink] = useState<string | null>(null);
  const act = useShareActions();

  useEffect(() => {
    let live = true;
    setPreview(null); setLoadError(null); setPages(null);
    void (async () => {
      try {
        const made = await createPaymentReceipt(paymentId);
        const got = await getReceiptPreview(made.id);
        if (!live) return;
        setPreview(got);
        setEmail((was) => was || got.receipt.recipientEmail || '');
        // A reply without a page list counts as failed, so the receipt's own page shows instead.
        getReceiptPages(got.receipt.id).then((p) => { if (live) setPages(Array.isArray(p?.pages) ? p : 'failed'); },
          () => { if (live) setPages('failed'); });
      } catch (e) {
        if (live) setLoadError(failureText(e));
      }
    })();
    return () => { live = false; };
  }, [paymentId]);

  const receiptId = preview?.receipt.id ?? '';
  const busy = act.busy !== null;
  const savePdf = async () => {
    const blob = await downloadReceiptPdf(receiptId);
    await saveBlobAs(blob, preview?.fileName || downloadFileName('RECEIPT', receiptId, 'pdf'));
  };
  const print = () => act.run('print', async () => {
    if (pages === 'failed') return printHtml(preview?.html ?? '');
    const sheets = await getReceiptPages(receiptId, SHEET_IMAGE_WIDTH.A5);
    await printHtml(sheetPagesHtml(sheets.pages, 'A5'));
  });
  const download = () => act.run('pdf', savePdf);
  const sendEmail = () => act.run('email', async () => {
    const to = email.trim();
    await emailReceipt(receiptId, to);
    return translateWith('Receipt emailed to {0}.', to);
  });
  const whatsapp = () => act.run('whatsapp', async () => {
    try {
      await whatsappReceipt(receiptId);
      return translate('Receipt sent on WhatsApp from your business number, PDF attached.');
    } catch (e) {
      if (!isNotConnected(e)) throw e;
    }
    await savePdf();
    // Not connected: WhatsApp opens here on the customer's chat with the receipt's message.
    const r = preview?.receipt;
    const text = await customShareMessage('RECEIPT', { party: r?.payerName, number: r?.receiptNumber, totalPaise: r?.amountPaise, link: null });
    const href = whatsAppLink(r?.recipientPhone, text ?? '');
    setWaLink(href);
    openHttpsLink(href);
    return translate('The receipt PDF is downloaded — attach it in WhatsApp and press Send.');
  });

  return (
    <section className="card receipt-card" data-testid="receipt-card" aria-label={translate('Payment receipt')}
      style={{ padding: 16, display: 'flex', flexDirection: 'column', gap: 12, marginBottom: 12 }}>
      <div className="row" style={{ flexWrap: 'wrap', gap: 8, alignItems: 'center' }}>
        <span style={{ fontWeight: 600 }}>{translate('Payment receipt')}</span>
        {preview?.receipt.status === 'SENT' && <span className="pill success">{translate('EMAILED')}</span>}
        {preview && (
          <>
            <button type="button" className="btn" disabled={busy} onClick={() => void print()}>{act.busy === 'print' ? translate('Printing…') : translate('Print')}</button>
            <button type="button" className="btn" disabled={busy} onClick={() => void download()}>{act.busy === 'pdf' ? translate('Preparing…') : translate('Download PDF')}</button>
            <input type="email" aria-label={translate('Email address')} placeholder="customer@example.com" value={email}
              onChange={(e) => setEmail(e.target.value)} style={{ minWidth: 200, flex: '1 1 200px' }} />
            <button type="button" className="btn" disabled={busy || !isEmailAddress(email)} onClick={() => void sendEmail()}>
              {act.busy === 'email' ? translate('Sending…') : translate('Email receipt')}</button>
            <button type="button" className="btn act-whatsapp" disabled={busy} onClick={() => void whatsapp()}>{act.busy === 'whatsapp' ? translate('Sending…') : translate('WhatsApp')}</button>
          </>
        )}
        <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {act.notice && <div className="notice" role="status">{act.notice}</div>}
      {waLink && <a className="btn primary" href={waLink} target="_blank" rel="noopener noreferrer" data-testid="whatsapp-link" style={{ alignSelf: 'flex-start' }}
        onClick={(e) => { e.preventDefault(); openHttpsLink(waLink); }}>{translate('Open WhatsApp with this message')}</a>}
      {loadError ? <div className="error" role="alert">{loadError}</div>
        : !preview ? <div className="muted">{translate('Preparing the receipt…')}</div>
          : pages === 'failed' ? <iframe title={translate('Payment receipt')} sandbox="allow-same-origin allow-modals" srcDoc={preview.html ?? ''}
            style={{ width: '100%', height: 520, border: '1px solid var(--line, #e5e5e5)', borderRadius: 8, background: '#fff' }} />
            : pages ? <PageImages pages={pages} label={receiptId.slice(0, 8)} />
              : <div className="muted">{translate('Loading…')}</div>}
    </section>
  );
}
