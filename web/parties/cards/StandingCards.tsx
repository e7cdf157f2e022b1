// The party card's groups, reminder consent (with sale and payment alerts) and GST filing cards.
// Each needs the connection and the party's cloud id; offline or before the first sync it says so
// and asks nothing. A 403 is answered in words of access, other failures with the cloud's message.
import { useCallback, useEffect, useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { ApiError } from '../../cloud/errors';
import { AVAILABLE_AFTER_REGISTRATION, channelFlags } from '../../cloud/endpoints/lookups';
import { dateText } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { NeedsConnectionNote, PartyStatementCard } from '../PartyCards';
import { tcsRateFromInput } from '../rules';
import { CARD_CALLS, type CardCalls, type Consent, type FilingStatus } from './cardsApi';

type Base = { cloudId: string | null; online: boolean; calls?: CardCalls };
const is403 = (e: unknown) => e instanceof ApiError && e.status === 403;
const messageOf = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const Skeleton = ({ n }: { n: number }) => <div aria-busy="true">{Array.from({ length: n }, (_, i) => <div key={i} className="skeleton-row vq-skeleton" style={{ height: 14, margin: '6px 0' }} />)}</div>;

type Read<T> = { data: T | null; error: string | null };

/** Reads once per cloud id while online; `again` reads afresh. */
function useCardRead<T>(cloudId: string | null, online: boolean, read: (id: string) => Promise<T>, forbidden?: string): Read<T> & { again: () => void } {
  const [state, setState] = useState<Read<T>>({ data: null, error: null });
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!online || !cloudId) return undefined;
    let live = true;
    read(cloudId).then((data) => { if (live) setState({ data, error: null }); },
      (e: unknown) => { if (live) setState({ data: null, error: forbidden && is403(e) ? translate(forbidden) : messageOf(e, 'That did not go through') }); });
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cloudId, online, round]);
  return { ...state, again: useCallback(() => setRound((n) => n + 1), []) };
}

export function PartyGroupsCard({ cloudId, online, calls = CARD_CALLS }: Base) {
  const groups = useCardRead(cloudId, online, calls.listPartyGroups);
  return (
    <section className="card party-groups" aria-label={translate('Groups')}>
      <h4>{translate('Groups')}</h4>
      <NeedsConnectionNote cloudId={cloudId} online={online} what={markText('Groups')} />
      {online && cloudId && (groups.error ? <p role="alert">{groups.error}</p> : !groups.data ? <Skeleton n={1} /> : !groups.data.length
        ? <p className="hint">{translate('In no group. Add them from the Groups tab.')}</p>
        : <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>{groups.data.map((g) => <span key={g.id} className="pill neutral">{g.name}</span>)}</div>)}
    </section>
  );
}

export function TransactionAlertsSwitch({ cloudId, calls = CARD_CALLS }: { cloudId: string; calls?: CardCalls }) {
  const alerts = useCardRead(cloudId, true, calls.getPartyAlerts);
  if (!alerts.data) return null;
  const change = async (on: boolean) => {
    try { await calls.setPartyAlerts(cloudId, on); } catch { /* the switch stays as read */ }
    alerts.again();
  };
  return (
    <div className="party-alerts" style={{ marginBottom: 10 }}>
      <label className="row" style={{ gap: 8 }}>
        <input type="checkbox" role="switch" checked={alerts.data.transactionAlerts === true} onChange={(e) => void change(e.target.checked)} />
        {translate('Send this party sale and payment alerts')}
      </label>
      <div className="hint">{translate('Their balance and a pay link, when alerts are on in Messages to customers.')}</div>
    </div>
  );
}

export const CONSENT_CHANNELS: ReadonlyArray<readonly [string, string]> = [['whatsapp', 'WhatsApp'], ['sms', 'SMS'], ['email', markText('Email')]];
const CONSENT_WORDS: Record<string, string> = { granted: markText('· agreed'), opted_out: markText('· said no') };

/** What a consent button sends: agreeing names the customer's request as its legal basis. */
export function consentBody(channel: string, status: 'granted' | 'opted_out') {
  return status === 'granted'
    ? { channel, status, source: 'manual_settings', legalBasis: 'customer_request' }
    : { channel, status, source: 'manual_settings' };
}

export function ReminderConsentCard({ cloudId, online, calls = CARD_CALLS }: Base) {
  const consent = useCardRead<Consent[]>(cloudId, online, calls.getContactNotificationConsent,
    markText('Not available for your account or shop — it needs the Compliance Centre switched on and permission to manage users. Ask the owner.'));
  const [saving, setSaving] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const press = async (channel: string, status: 'granted' | 'opted_out') => {
    setSaving(channel);
    setFailure(null);
    try {
      await calls.updateContactNotificationConsent(cloudId!, consentBody(channel, status));
    } catch (e) {
      setFailure(is403(e) ? translate('Not available for your account or shop.') : messageOf(e, 'Could not save that'));
    } finally {
      setSaving(null);
      consent.again();
    }
  };
  const statusOf = (ch: string) => consent.data?.find((c) => c.channel === ch)?.status ?? 'unknown';
  return (
    <section className="card party-consent" aria-label={translate('Reminder consent')}>
      {online && cloudId && <TransactionAlertsSwitch cloudId={cloudId} calls={calls} />}
      <h4>{translate('Reminder consent')}</h4>
      <NeedsConnectionNote cloudId={cloudId} online={online} what={markText('Consent')} />
      {online && cloudId && (consent.error ? <p role="alert">{consent.error}</p> : !consent.data ? <Skeleton n={2} /> : (
        <>
          {CONSENT_CHANNELS.map(([ch, label]) => {
            const s = statusOf(ch);
            return (
              <div key={ch} className="between" style={{ gap: 8, padding: '4px 0' }} data-testid={`consent-${ch}`}>
                <span>{translate(label)} <span className="muted">{translate(CONSENT_WORDS[s] ?? markText('· not asked'))}</span></span>
                <span className="row" style={{ gap: 6 }}>
                  {([['granted', markText('Agreed')], ['opted_out', markText('Opted out')]] as const).map(([st, text]) => (
                    <button key={st} type="button" className={`btn small${s === st ? ' primary' : ''}`} disabled={s === st || saving === ch}
                      onClick={() => void press(ch, st)}>{translate(text)}</button>
                  ))}
                </span>
              </div>
            );
          })}
          {failure && <p role="alert">{failure}</p>}
        </>
      ))}
    </section>
  );
}

const BADGES: Record<string, readonly [string, string]> = {
  REGULAR: [markText('Files regularly'), 'var(--success, #1e7f4f)'],
  LATE: [markText('Files late'), 'var(--warning, #b26a00)'],
  NOT_FILING: [markText('Not filing'), 'var(--danger, #c0392b)'],
};

/** The field's starting text: the stored rate in per cent, blank for the shop's rate. */
export const tcsRateText = (bps: number | null | undefined) => (typeof bps === 'number' ? String(bps / 100) : '');

export function FilingStatusCard({ cloudId, online, gstin, tcsRateBps, supplier, calls = CARD_CALLS, channelOn }: Base & {
  gstin: string | null | undefined; tcsRateBps: number | null | undefined; supplier: boolean; channelOn?: () => Promise<boolean>;
}) {
  const [channel, setChannel] = useState(false);
  const [result, setResult] = useState<FilingStatus | null>(null);
  const [rate, setRate] = useState(() => tcsRateText(tcsRateBps));
  const [note, setNote] = useState<string | null>(null);
  const action = useAction();
  useEffect(() => {
    let live = true;
    void (channelOn ?? (async () => (await channelFlags()).gstin === true))().then((on) => { if (live) setChannel(on); }, () => undefined);
    return () => { live = false; };
  }, [channelOn]);
  const ready = online && !!cloudId;
  const check = () => action.run(async () => { setResult(await calls.getFilingStatus(cloudId!, result !== null)); });
  const save = () => {
    setNote(null);
    const r = tcsRateFromInput(rate);
    if ('problem' in r) { setNote(translate(r.problem)); return; }
    void action.run(async () => { await calls.setPartyTcsRate(cloudId!, r.bps, null); setNote(translate('Saved')); });
  };
  const badge = result?.badge ? BADGES[result.badge] : null;
  return (
    <section className="card party-filing" aria-label={translate('GST FILING & TCS')}>
      <h4>{translate('GST FILING & TCS')}</h4>
      <NeedsConnectionNote cloudId={cloudId} online={online} what={markText('Checking GST filing')} />
      {ready && (
        <>
          {!gstin ? <p className="hint">{translate('No GSTIN — there are no GST returns to check.')}</p> : (
            <div>
              <button type="button" className="btn" disabled={!channel || action.busy} onClick={() => void check()}>
                {translate(result ? 'Check again' : 'Check GST filing')}</button>
              {!channel && <span className="tag">{translate(AVAILABLE_AFTER_REGISTRATION)}</span>}
            </div>
          )}
          {result && result.connected === false && <p className="hint">{result.message || translate('Not connected — add your key')}</p>}
          {result && badge && (
            <div data-testid="filing-badge">
              <b style={{ color: badge[1] }}>{translate(badge[0])}</b>
              <p className="hint">{translateWith('Last {0} for {1}, filed {2}', result.lastFiled?.returnType ?? '—', result.lastFiled?.period ?? '—',
                result.lastFiled?.filedOn ? dateText(result.lastFiled.filedOn) : '—')}</p>
              {result.badge !== 'REGULAR' && <p className="notice">{translate('If a supplier does not file, you may not get the GST credit on their bills.')}</p>}
            </div>
          )}
          {!supplier && (
            <div className="row" style={{ gap: 8, alignItems: 'end', marginTop: 8 }}>
              <label className="field">{translate('TCS for this party (%) — blank = shop rate')}
                <input inputMode="decimal" value={rate} onChange={(e) => setRate(e.target.value)} /></label>
              <button type="button" className="btn" disabled={action.busy} onClick={save}>{translate('Save TCS')}</button>
            </div>
          )}
          {note && <p role="status" className="hint">{note}</p>}
          {action.error && <p role="alert">{action.error}</p>}
        </>
      )}
    </section>
  );
}

/** The column beside the party editor: the statement, then the groups, consent and filing cards. */
export function PartyStandingCards({ cloudId, online, row }: { cloudId: string | null; online: boolean; row: Record<string, unknown> }) {
  const supplier = row.type === 'VENDOR';
  return (
    <div className="party-standing" style={{ display: 'grid', gap: 12, alignContent: 'start' }}>
      <PartyStatementCard cloudId={cloudId} online={online} supplier={supplier}
        storedOutstandingPaise={typeof row.outstandingPaise === 'number' ? row.outstandingPaise : null} />
      <PartyGroupsCard cloudId={cloudId} online={online} />
      <ReminderConsentCard cloudId={cloudId} online={online} />
      <FilingStatusCard cloudId={cloudId} online={online} gstin={typeof row.gstin === 'string' ? row.gstin : null}
        tcsRateBps={typeof row.tcsRateBps === 'number' ? row.tcsRateBps : null} supplier={supplier} />
    </div>
  );
}
