// The one panel through which a desk hands a document over: it makes the file, saves it on this
// computer and opens WhatsApp, mail or SMS with a ready message (it sends nothing itself).
import { useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { saveBlobAs } from '../../cloud/desktop';
import { mailtoLink, messageWithLink, smsLink, whatsAppLink } from './shareLinks';

export interface ShareFileProps {
  getFile: () => Promise<{ blob: Blob; name: string }>;
  message: string;
  subject: string;
  label?: string;
  phone?: string | null;
  email?: string | null;
  getLink?: () => Promise<string>;
  linkLabel?: string;
  sms?: boolean;
}

type Action = 'save' | 'share' | 'whatsapp' | 'email' | 'sms';

const canShareSheet = (): boolean => typeof navigator !== 'undefined' && typeof navigator.share === 'function';

export function ShareFile({ getFile, message, subject, label, phone, email, getLink, linkLabel, sms }: ShareFileProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const running = useRef(false);
  const smsAddress = sms ? smsLink(phone, message) : null;

  const text = async (): Promise<string> => {
    let link: string | null = null;
    if (getLink) { try { link = await getLink(); } catch { link = null; } }
    return messageWithLink(message, link, linkLabel ?? translate('PDF'));
  };

  const run = async (action: Action) => {
    if (running.current) return;
    running.current = true;
    setBusy(true); setError(null); setSaved(null);
    try {
      if (action === 'sms') {
        const to = smsLink(phone, await text());
        if (to) window.location.href = to;
        return;
      }
      let file: { blob: Blob; name: string };
      try { file = await getFile(); } catch (e) {
        setError(e instanceof Error && e.message ? e.message : translate('Could not make the file'));
        return;
      }
      if (action === 'share' && canShareSheet()) {
        const shared = new File([file.blob], file.name, { type: file.blob.type });
        try {
          if (navigator.canShare?.({ files: [shared] })) { await navigator.share({ files: [shared], title: subject }); return; }
        } catch { /* dismissed or refused: saved instead */ }
      }
      let result;
      try { result = await saveBlobAs(file.blob, file.name); } catch { return; }
      // A save dialog closed without a choice gives no file: nothing is reported as saved.
      if (!result) return;
      setSaved(result.name);
      if (action === 'whatsapp') window.open(whatsAppLink(phone, await text()), '_blank', 'noopener');
      else if (action === 'email') window.location.href = mailtoLink(email, subject, await text());
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <div className="share-file">
      <div className="row" style={{ flexWrap: 'wrap', gap: 8 }}>
        <button type="button" className="btn primary act-download" disabled={busy} onClick={() => void run('save')}>{label ?? translate('Save to this computer')}</button>
        {canShareSheet() && <button type="button" className="btn act-share" disabled={busy} onClick={() => void run('share')}>{translate('Share…')}</button>}
        <button type="button" className="btn act-whatsapp" disabled={busy} onClick={() => void run('whatsapp')}>{translate('WhatsApp')}</button>
        <button type="button" className="btn act-share" disabled={busy} onClick={() => void run('email')}>{translate('Email')}</button>
        {smsAddress && <button type="button" className="btn act-share" disabled={busy} onClick={() => void run('sms')}>{translate('SMS')}</button>}
      </div>
      <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{translate('WhatsApp and Email open with a message ready after the file is saved. Attach the saved file there.')}</div>
      {saved && <div className="muted" style={{ fontSize: 12 }}>{saved}</div>}
      {error && <div className="error" style={{ marginTop: 6 }}>{error}</div>}
    </div>
  );
}
