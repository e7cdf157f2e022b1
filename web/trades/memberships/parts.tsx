// Small pieces the membership screens share: the status pill, the WhatsApp reminder button and the
// reminder runner that opens one prepared message after another.
import { useState, type ReactNode } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { whatsAppLink, whatsAppNumber } from '../desk/shareLinks';

const FAILED = markText('That did not work');
export const errorText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(FAILED));

// The documents' status pill (active, expired, paused, cancelled; draft and issued bills).
export { StatusPill } from '../../billing/editor/layout';

export function Card({ title, children, aside }: { title?: string; children: ReactNode; aside?: ReactNode }) {
  return (
    <div className="card" style={{ padding: '12px 14px', borderRadius: 14, marginBottom: 12 }}>
      {(title || aside) && <div className="between" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 8 }}>
        {title && <h2 style={{ fontSize: 16, margin: 0 }}>{title}</h2>}{aside}</div>}
      {children}
    </div>
  );
}

const openLink = (url: string) => { window.open(url, '_blank', 'noopener,noreferrer'); };

export function RemindOnWhatsApp({ phone, text }: { phone: string | null | undefined; text: () => string }) {
  const ok = whatsAppNumber(phone) !== null;
  return (
    <button type="button" className="btn" disabled={!ok}
      title={ok ? undefined : translate('This customer has no phone number — add one on the customer to send on WhatsApp.')}
      onClick={(e) => { e.stopPropagation(); openLink(whatsAppLink(phone, text())); }}>{translate('Remind on WhatsApp')}</button>
  );
}

export interface RunnerItem { key: string; name: string; phone: string | null | undefined; text: string }

export function WhatsAppRunner({ title, items, onClose }: { title: string; items: readonly RunnerItem[]; onClose: () => void }) {
  const usable = items.filter((i) => whatsAppNumber(i.phone) !== null);
  const left = items.length - usable.length;
  const [at, setAt] = useState(0);
  const leftLine = left > 0 ? <div className="muted" style={{ marginTop: 6 }}>{translateWith('{0} have no phone number and are left out.', left)}</div> : null;
  const done = (line: string) => (
    <div className="notice" role="status"><strong>{title}</strong><div>{line}</div>
      <button type="button" className="btn" style={{ marginTop: 6 }} onClick={onClose}>{translate('Done')}</button>{leftLine}</div>
  );
  if (usable.length === 0) return done(translate('Nobody here has a phone number to send a WhatsApp to.'));
  if (at >= usable.length) return done(translateWith('All {0} reminders were opened.', usable.length));
  const item = usable[at]!;
  return (
    <div className="notice" role="status" style={{ marginBottom: 10 }}>
      <strong>{title}</strong>
      <div>{translateWith('{0} of {1}: {2}', at + 1, usable.length, item.name)}</div>
      <div className="row" style={{ gap: 6, marginTop: 6, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" onClick={() => { openLink(whatsAppLink(item.phone, item.text)); setAt(at + 1); }}>
          {translate('Open WhatsApp, then go to the next')}</button>
        <button type="button" className="btn" onClick={() => setAt(at + 1)}>{translate('Skip')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Stop')}</button>
      </div>
      <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('WhatsApp opens with the message written — you press Send there, then come back for the next one.')}</div>
      {leftLine}
    </div>
  );
}
