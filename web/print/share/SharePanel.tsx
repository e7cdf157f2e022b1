// The share dialog of a document's action row: WhatsApp (the shop's number first), SMS, e-mail,
// copying the link or the text, the picture and the PDF. A plain text shares by WhatsApp and SMS only.
import { useRef, useState } from 'react';
import { saveBlobAs } from '../../cloud/desktop';
import { translate, translateWith } from '../../i18n/translate';
import { customShareMessage, shareFacts } from '../../messaging/shareFacts';
import { smsText, whatsAppLink, whatsAppNumber, whatsappText, withPoweredBy } from '../../messaging/shareTexts';
import { formatMoney } from '../../shell/format';
import { createShareLink, downloadDocumentPdf, emailDocument } from '../delivery';
import { chosenPrintFormat } from '../printing';
import {
  isEmailAddress, isNotConnected, openHttpsLink, shareAsImage, useShareActions, whatsappDocument,
} from './documentShare';
import { LINK_NOTE } from './PrintShareCard';

export interface ShareTarget {
  output?: string | null;
  id: string;
  number?: string | null;
  totalPaise?: number | null;
  party?: string | null;
  phone?: string | null;
  email?: string | null;
  text?: string | null;
  template?: string | null;
}

export function shareSummary(t: Pick<ShareTarget, 'number' | 'party' | 'totalPaise'>): string {
  return [t.number, t.party, typeof t.totalPaise === 'number' ? formatMoney(t.totalPaise) : null]
    .filter((x): x is string => typeof x === 'string' && x.trim() !== '').join(' · ');
}

export function SharePanel({ target, fileName }: { target: ShareTarget; fileName: (ext: 'pdf' | 'png') => string }) {
  const { output, id, number, totalPaise, party, phone, email: givenEmail, text, template } = target;
  const act = useShareActions();
  const [link, setLink] = useState<string | null>(null);
  const [emailOpen, setEmailOpen] = useState(false);
  const [email, setEmail] = useState(givenEmail ?? '');
  const linkRef = useRef<Promise<string> | null>(null);
  const summary = shareSummary(target);
  const busy = act.busy !== null;

  const shareLink = (): Promise<string> => {
    if (!output) return Promise.reject(new Error(translate('That did not work')));
    linkRef.current ??= createShareLink(output, id, chosenPrintFormat(), template).then((r) => r.shareUrl, (e) => {
      linkRef.current = null;
      throw e;
    });
    return linkRef.current.then((url) => { setLink(url); return url; });
  };

  const docText = async (): Promise<string> => {
    if (!output) return withPoweredBy(text ? `${summary}\n${text}` : summary);
    const url = await shareLink();
    const facts = await shareFacts(output, id, number, totalPaise);
    const own = await customShareMessage(output, { party, number, totalPaise, link: url });
    return whatsappText(facts, own ?? `${summary}\n${url}`, url);
  };

  const whatsapp = () => act.run('whatsapp', async () => {
    if (output) {
      try {
        const reply = await whatsappDocument(output, id, chosenPrintFormat(), template);
        if (reply?.status === 'SENT') return translate('Sent on WhatsApp from your business number, PDF attached.');
      } catch (e) {
        if (!isNotConnected(e)) throw e;
      }
    }
    openHttpsLink(whatsAppLink(phone, await docText()));
    return null;
  });

  const sms = () => act.run('sms', async () => {
    const n = whatsAppNumber(phone);
    let body: string;
    if (output) {
      const [facts, url] = await Promise.all([shareFacts(output, id, number, totalPaise), shareLink().catch(() => null)]);
      body = smsText({ ...facts, viewLink: url });
    } else {
      body = text ? `${summary}\n${text}` : summary;
    }
    window.location.href = `sms:${n ? `+${n}` : ''}?body=${encodeURIComponent(body)}`;
    return null;
  });

  const sendEmail = () => act.run('email', async () => {
    if (!output) return null;
    const to = email.trim();
    await emailDocument(output, id, to, chosenPrintFormat(), template);
    return translateWith('Emailed to {0} with the PDF attached.', to);
  });

  const copy = () => act.run('copy', async () => {
    await navigator.clipboard.writeText(output ? await shareLink() : await docText());
    return translate('Copied.');
  });

  const pdf = () => act.run('pdf', async () => {
    if (!output) return null;
    await saveBlobAs(await downloadDocumentPdf(output, id, chosenPrintFormat(), { template }), fileName('pdf'));
    return null;
  });
  const image = () => act.run('image', async () => { if (output) await shareAsImage(output, id, fileName('png'), template); return null; });

  return (
    <div className="share-panel" data-testid="share-panel" style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <div style={{ fontWeight: 600 }}>{translateWith('Share {0}', number ?? '')}</div>
      {summary && <div className="muted">{summary}</div>}
      <div className="row" style={{ flexWrap: 'wrap', gap: 8 }}>
        <button type="button" className="btn primary act-whatsapp" disabled={busy} onClick={() => void whatsapp()}>{act.busy === 'whatsapp' ? translate('Sending…') : translate('WhatsApp')}</button>
        <button type="button" className="btn" disabled={busy} onClick={() => void sms()}>{translate('SMS')}</button>
        {output && <button type="button" className="btn" disabled={busy} onClick={() => setEmailOpen(true)}>{translate('Email')}</button>}
        <button type="button" className="btn" disabled={busy} onClick={() => void copy()}>{output ? translate('Copy link') : translate('Copy text')}</button>
        {output && <button type="button" className="btn" disabled={busy} onClick={() => void image()}>{translate('Share as image')}</button>}
        {output && <button type="button" className="btn" disabled={busy} onClick={() => void pdf()}>{act.busy === 'pdf' ? translate('Preparing…') : translate('Download PDF')}</button>}
      </div>
      {output && emailOpen && (
        <div className="row" style={{ flexWrap: 'wrap', gap: 8 }}>
          <input type="email" aria-label={translate('Email address')} placeholder="customer@example.com" value={email}
            onChange={(e) => setEmail(e.target.value)} style={{ flex: '1 1 200px' }} />
          <button type="button" className="btn" disabled={busy || !isEmailAddress(email)} onClick={() => void sendEmail()}>
            {act.busy === 'email' ? translate('Sending…') : translate('Send')}</button>
        </div>
      )}
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {act.notice && <div className="notice" role="status">{act.notice}</div>}
      {link && (
        <div>
          <code style={{ fontFamily: 'monospace', wordBreak: 'break-all' }}>{link}</code>
          <div className="muted" style={{ fontSize: 12 }}>{translate(LINK_NOTE)}</div>
        </div>
      )}
    </div>
  );
}
