// A customer's private balance link on their page: their points, a link to share by WhatsApp or
// copy, and stopping every older link. Online only.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { createBalanceLink, removeBalanceLink } from '../../cloud/endpoints/contacts';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { whatsAppLink } from '../../messaging/shareTexts';

type Points = { rules?: { enabled?: boolean }; balance?: number; balanceValuePaise?: number; pending?: number };

const failText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));

export function PartyTradePanel({ cloudId, online, name, phone, shopName }: {
  cloudId: string; online: boolean; name: string; phone: string | null; shopName: string;
}) {
  const [points, setPoints] = useState<Points | null>(null);
  const [link, setLink] = useState<{ url: string; phone: string | null } | null>(null);
  const [said, setSaid] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    setPoints(null);
    if (!online) return undefined;
    let live = true;
    tradeCalls.getLoyaltyCustomer(cloudId).then((p) => { if (live) setPoints(p as Points); }, () => undefined);
    return () => { live = false; };
  }, [cloudId, online]);
  const act = async (fn: () => Promise<void>) => {
    setBusy(true); setError(null); setSaid(null);
    try { await fn(); } catch (e) { setError(failText(e)); } finally { setBusy(false); }
  };
  const share = () => act(async () => {
    const r = (await createBalanceLink(cloudId)) as { url?: string; phone?: string | null };
    if (!r?.url) throw new Error(translate('That did not work'));
    setLink({ url: r.url, phone: r.phone ?? phone });
  });
  const stop = () => act(async () => {
    const r = (await removeBalanceLink(cloudId)) as { revoked?: number } | null;
    const n = Number(r?.revoked ?? 0);
    setLink(null);
    setSaid(translateWith(n === 1 ? '{0} link stopped' : '{0} links stopped', n));
  });
  const copy = () => act(async () => {
    await navigator.clipboard.writeText(link!.url);
    setSaid(translate('Link copied'));
  });
  const message = link ? translateWith('Namaste {0}, see your account with {1} and pay by UPI here: {2}', name, shopName || translate('our shop'), link.url) : '';
  return (
    <section className="card" aria-label={translate('Customer balance link')} style={{ padding: '14px 18px', borderRadius: 14 }}>
      <h3>{translate('Customer balance link')}</h3>
      {points?.rules?.enabled && (
        <p>{translate('Loyalty points')} <strong>{translateWith('{0} · {1}', points.balance ?? 0, formatMoney(points.balanceValuePaise ?? 0))}</strong>
          {(points.pending ?? 0) > 0 && <span className="muted"> {translateWith('{0} more once bills are paid', points.pending ?? 0)}</span>}</p>
      )}
      <p className="hint">{translate('A private link where this customer sees only their own dues and bills, and pays by UPI. Works for 30 days.')}</p>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" disabled={!online || busy} onClick={() => void share()}>{translate('Share balance link')}</button>
        <button type="button" className="btn" disabled={!online || busy} onClick={() => void stop()}>{translate('Stop old links')}</button>
      </div>
      {link && (
        <div className="row" style={{ gap: 8, marginTop: 8, flexWrap: 'wrap', alignItems: 'center' }}>
          <code style={{ wordBreak: 'break-all' }}>{link.url}</code>
          <button type="button" className="btn" onClick={() => void copy()}>{translate('Copy link')}</button>
          <a className="btn" href={whatsAppLink(link.phone, message)} target="_blank" rel="noreferrer">{translate('Open WhatsApp')}</a>
        </div>
      )}
      {said && <p role="status">{said}</p>}
      {error && <div className="error" role="alert">{error}</div>}
    </section>
  );
}
