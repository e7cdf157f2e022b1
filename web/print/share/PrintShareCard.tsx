// The print and share card under an issued document: paper, copies, preview, the files, printing,
// e-mail, the share link, WhatsApp (the shop's number first, else this computer's WhatsApp) and
// the record of what was sent and shared.
import { useCallback, useEffect, useRef, useState } from 'react';
import { saveBlobAs } from '../../cloud/desktop';
import { ApiError } from '../../cloud/errors';
import { markText, translate, translateWith } from '../../i18n/translate';
import { customShareMessage, shareFacts } from '../../messaging/shareFacts';
import { deliveryReasonText, whatsAppLink, whatsappText } from '../../messaging/shareTexts';
import { dateText, formatMoney } from '../../shell/format';
import {
  COPY_KINDS, PRINT_FORMATS, createShareLink, downloadDocumentPdf, downloadDocumentPng, emailDocument, getDocumentPages,
  listDocumentDeliveries, revokeDelivery, type CopyKind, type DeliveryRecord, type DocumentPages, type PrintFormat,
} from '../delivery';
import { PageImages } from '../PageImages';
import { chosenPrintFormat, paperChoices, printDocument, rememberPrintFormat, type PrintOutcome } from '../printing';
import {
  CHANNEL_WORDS, downloadFileName, isEmailAddress, isNotConnected, openHttpsLink, useShareActions, whatsappDocument,
} from './documentShare';

export interface PrintShareCardProps {
  documentType: string;
  documentId: string;
  documentNumber: string | null | undefined;
  totalPaise?: number | null;
  customerEmail?: string | null;
  customerPhone?: string | null;
  customerName?: string | null;
  template?: string | null;
  onSignedOut?: () => void;
}

const isRoll = (f: string): boolean => f === 'THERMAL_80' || f === 'THERMAL_58';
const ROAD_WORDS: Record<Exclude<PrintOutcome, 'dialog'>, string> = {
  usb: markText('USB'), network: markText('the network'), serial: markText('the serial port'),
};
export const LINK_NOTE = markText('Anyone with this link can read and download it for 30 days, or until you withdraw it below.');

function formatLabel(f: PrintFormat): string {
  return PRINT_FORMATS.find(([id]) => id === f)?.[1] ?? f;
}

export function deliveryState(d: DeliveryRecord, now = Date.now()): string | null {
  if (d.channel !== 'LINK') return null;
  if (d.status === 'REVOKED') return translate('withdrawn');
  if (d.shareExpiresAt && Date.parse(d.shareExpiresAt) <= now) return translate('expired');
  const opened = (d.events ?? []).filter((e) => e.type === 'VIEWED' || e.type === 'DOWNLOADED').length;
  return translateWith('opened {0}×', opened);
}

function pillTone(status: DeliveryRecord['status']): string {
  return status === 'FAILED' ? 'danger' : status === 'REVOKED' ? 'neutral' : 'success';
}

export function PrintShareCard(props: PrintShareCardProps) {
  const { documentType, documentId, documentNumber, totalPaise, customerEmail, customerPhone, customerName, template, onSignedOut } = props;
  const [format, setFormat] = useState<PrintFormat>(() => chosenPrintFormat());
  const [copies, setCopies] = useState<CopyKind[]>([]);
  const [pages, setPages] = useState<DocumentPages | null>(null);
  const [email, setEmail] = useState('');
  const [link, setLink] = useState<string | null>(null);
  const [wa, setWa] = useState<{ href: string; text: string } | null>(null);
  const [history, setHistory] = useState<DeliveryRecord[]>([]);
  const linkRef = useRef<Promise<string> | null>(null);
  const number = String(documentNumber ?? '');

  // Held in a ref: a caller's new function each render must not read the history again.
  const signedOut = useRef(onSignedOut);
  signedOut.current = onSignedOut;
  const reload = useCallback(() => {
    listDocumentDeliveries(documentType, documentId).then((list) => setHistory(Array.isArray(list) ? list : []), (e) => {
      if (e instanceof ApiError && e.status === 401) signedOut.current?.();
    });
  }, [documentType, documentId]);
  const act = useShareActions(reload);
  useEffect(reload, [reload]);
  useEffect(() => { if (customerEmail && email === '') setEmail(customerEmail); }, [customerEmail]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!number) return null;
  const busy = act.busy !== null;
  const fileName = (ext: 'pdf' | 'png') => downloadFileName(documentType, number || documentId, ext);

  const shareLink = (): Promise<string> => {
    linkRef.current ??= createShareLink(documentType, documentId, format, template).then((r) => r.shareUrl, (e) => {
      linkRef.current = null;
      throw e;
    });
    return linkRef.current.then((url) => { setLink(url); return url; });
  };

  const choosePaper = (f: PrintFormat) => { setFormat(f); rememberPrintFormat(f); setPages(null); };
  const toggleCopy = (k: CopyKind) => {
    setCopies((was) => COPY_KINDS.map(([id]) => id).filter((id) => (id === k ? !was.includes(id) : was.includes(id))));
    setPages(null);
  };

  const preview = () => act.run('preview', async () => {
    const got = await getDocumentPages(documentType, documentId, format, { template, copies },
      { stamp: `${number}|${totalPaise ?? ''}`, issued: true, onCached: setPages });
    setPages(got);
  });
  const download = (ext: 'pdf' | 'png') => act.run(ext, async () => {
    const blob = ext === 'pdf' ? await downloadDocumentPdf(documentType, documentId, format, { template, copies })
      : await downloadDocumentPng(documentType, documentId, format, template);
    await saveBlobAs(blob, fileName(ext));
  });
  const print = () => act.run('print', async () => {
    const outcome = await printDocument(documentType, documentId, { format, template, copies });
    return outcome === 'dialog' ? null : translateWith('Sent to the printer over {0}.', translate(ROAD_WORDS[outcome]));
  });
  const sendEmail = () => act.run('email', async () => {
    const to = email.trim();
    await emailDocument(documentType, documentId, to, format, template);
    return translateWith('Emailed to {0} with the PDF attached.', to);
  });
  const makeLink = () => act.run('link', async () => { await shareLink(); return translate('Share link ready.'); });
  const whatsapp = () => act.run('whatsapp', async () => {
    try {
      const reply = await whatsappDocument(documentType, documentId, format, template);
      return reply?.status === 'SENT' ? translate('Sent on WhatsApp from your business number, PDF attached.') : null;
    } catch (e) {
      if (!isNotConnected(e)) throw e;
    }
    const url = await shareLink();
    const facts = await shareFacts(documentType, documentId, number, totalPaise);
    const own = await customShareMessage(documentType, { party: customerName, number, totalPaise, link: url });
    const message = own ?? `${number}${totalPaise ? ` · ${formatMoney(totalPaise)}` : ''}\n${url}`;
    const text = whatsappText(facts, message, url);
    const href = whatsAppLink(customerPhone, text);
    setWa({ href, text });
    openHttpsLink(href);
    return null;
  });
  const withdraw = (d: DeliveryRecord) => act.run('revoke', async () => {
    await revokeDelivery(d.id);
    if (d.shareUrl && link && link.endsWith(d.shareUrl)) { setLink(null); linkRef.current = null; }
  });
  const copy = (text: string) => act.run('copy', async () => { await navigator.clipboard.writeText(text); return translate('Copied.'); });

  const roll = isRoll(format);
  return (
    <section className="card print-share-card" data-testid="print-share-card" style={{ padding: 16, display: 'flex', flexDirection: 'column', gap: 12 }}>
      <div style={{ fontWeight: 600 }}>{translate('Print and share')}</div>
      <div className="row" role="group" aria-label={translate('Paper')} style={{ flexWrap: 'wrap', gap: 6 }}>
        {paperChoices().map((f) => (
          <button key={f} type="button" className={`btn${f === format ? ' chosen' : ''}`} aria-pressed={f === format} disabled={busy}
            style={f === format ? { fontWeight: 700, color: 'var(--accent)', borderColor: 'var(--accent)' } : undefined}
            onClick={() => choosePaper(f)}>{formatLabel(f)}</button>
        ))}
      </div>
      <div className="row" role="group" aria-label={translate('Copies')} style={{ flexWrap: 'wrap', gap: 12 }}>
        {COPY_KINDS.map(([id, label]) => (
          <label key={id} className="row" style={{ gap: 4 }}>
            <input type="checkbox" checked={copies.includes(id)} onChange={() => toggleCopy(id)} /> {translate(label)}
          </label>
        ))}
      </div>
      <div className="row" style={{ flexWrap: 'wrap', gap: 8 }}>
        <button type="button" className="btn" disabled={busy} onClick={() => void preview()}>{act.busy === 'preview' ? translate('Loading…') : translate('Preview')}</button>
        <button type="button" className="btn" disabled={busy} onClick={() => void download('pdf')}>{act.busy === 'pdf' ? translate('Preparing…') : translate('Download PDF')}</button>
        <button type="button" className="btn" disabled={busy} title={translate('Page 1 as a picture — WhatsApp shows it right in the chat')}
          onClick={() => void download('png')}>{act.busy === 'png' ? translate('Preparing…') : translate('Download picture')}</button>
        <button type="button" className="btn" disabled={busy}
          title={roll ? translate('Sends the slip straight to a USB or serial counter printer') : translate('Prints the bill on your printer')}
          onClick={() => void print()}>{act.busy === 'print' ? translate('Printing…') : roll ? translate('Print slip') : translate('Print')}</button>
        <button type="button" className="btn" disabled={busy} onClick={() => void makeLink()}>{act.busy === 'link' ? translate('Making link…') : translate('Share link')}</button>
        <button type="button" className="btn act-whatsapp" disabled={busy} onClick={() => void whatsapp()}>{act.busy === 'whatsapp' ? translate('Sending…') : translate('WhatsApp')}</button>
      </div>
      <div className="row" style={{ flexWrap: 'wrap', gap: 8 }}>
        <input type="email" aria-label={translate('Email address')} placeholder="customer@example.com" value={email}
          onChange={(e) => setEmail(e.target.value)} style={{ minWidth: 220, flex: '1 1 220px' }} />
        <button type="button" className="btn" disabled={busy || !isEmailAddress(email)} onClick={() => void sendEmail()}>
          {act.busy === 'email' ? translate('Sending…') : translate('Email PDF')}</button>
      </div>
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {act.notice && <div className="notice" role="status">{act.notice}</div>}
      {link && (
        <div className="share-link">
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <code style={{ fontFamily: 'monospace', wordBreak: 'break-all' }}>{link}</code>
            <button type="button" className="btn" disabled={busy} onClick={() => void copy(link)}>{translate('Copy')}</button>
          </div>
          <div className="muted" style={{ fontSize: 12 }}>{translate(LINK_NOTE)}</div>
        </div>
      )}
      {wa && (
        <div className="share-whatsapp">
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <a className="btn primary" href={wa.href} target="_blank" rel="noopener noreferrer" data-testid="whatsapp-link"
              onClick={(e) => { e.preventDefault(); openHttpsLink(wa.href); }}>{translate('Open WhatsApp with this message')}</a>
            <button type="button" className="btn" disabled={busy} onClick={() => void copy(wa.text)}>{translate('Copy')}</button>
          </div>
          <div className="muted" style={{ fontSize: 12 }}>{translate('WhatsApp opens with the bill link typed in. You choose the chat and press send — Quorvel does not send it for you.')}</div>
        </div>
      )}
      {history.length > 0 && (
        <div className="share-history">
          <div style={{ fontWeight: 600, marginBottom: 4 }}>{translate('Sent & shared')}</div>
          {history.map((d) => {
            const live = d.channel === 'LINK' && d.status === 'CREATED' && !(d.shareExpiresAt && Date.parse(d.shareExpiresAt) <= Date.now());
            const state = deliveryState(d);
            return (
              <div key={d.id} className="between" style={{ gap: 8, padding: '4px 0', borderTop: '1px solid var(--line, #e5e5e5)' }}>
                <span>
                  {translate(CHANNEL_WORDS[d.channel] ?? d.channel)} · {dateText(d.createdAt)}{d.recipientEmail ? ` · ${d.recipientEmail}` : ''}
                  {state ? ` · ${state}` : ''}
                  {d.status === 'FAILED' && <span style={{ color: 'var(--danger, #b42318)' }}>{` — ${translate('not sent:')} ${deliveryReasonText(d.failureReason) ?? ''}`}</span>}
                </span>
                <span className="row" style={{ gap: 6 }}>
                  <span className={`pill ${pillTone(d.status)}`}>{d.status === 'CREATED' ? translate('LIVE') : d.status}</span>
                  {live && <button type="button" className="btn link" disabled={busy} onClick={() => void withdraw(d)}>{translate('Withdraw link')}</button>}
                </span>
              </div>
            );
          })}
        </div>
      )}
      {pages && pages.printFormat === format && <PageImages pages={pages} label={number} />}
    </section>
  );
}
