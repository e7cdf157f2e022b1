// The payment-reminders screen: a one-off reminder of all dues, the master switch, consent and
// quiet hours, the reminder schedule and the queue the cloud made from it; and a party's consent
// dialog. The cloud writes, times and delivers the messages; everything here needs a connection.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, dateTimeText, formatMoney } from '../../shell/format';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { ApiError } from '../../cloud/api';
import { useContactMap } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { reminderPath, reminderWhatsAppLink } from '../../messaging/messaging';
import { openHttpsLink } from '../../print/share/documentShare';
import { SkeletonRows } from '../../shell/state/Skeleton';
import {
  CONSENT_STATUS_LABELS, MAX_RULES, MAX_TEMPLATE, OFFSET_KINDS, REMINDER_CHANNELS, REMINDER_PLACEHOLDERS, badPlaceholder, daysFromInput,
  newRule, notSentReason, quietHoursSavable, reminderPill, remindAllChosen, ruleBlocksSaving, ruleForSaving,
  type OffsetKind, type ReminderRule, type RemindAllParty,
} from './reminderRules';

type Row = Record<string, unknown>;
const c = documentCalls as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
const msg = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const channelLabel = (ch: string) => translate(REMINDER_CHANNELS.find(([k]) => k === ch)?.[1] ?? ch);

/** Reads once (and again on demand); a 401 signs out. */
function useRead<T>(read: () => Promise<unknown>, onSignedOut?: () => void) {
  const [state, setState] = useState<{ data: T | null; error: unknown }>({ data: null, error: null });
  const load = useCallback(() => {
    read().then((d) => setState({ data: d as T, error: null }), (e: unknown) => {
      if (e instanceof ApiError && e.status === 401) onSignedOut?.();
      setState((s) => ({ data: s.data, error: e }));
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => { load(); }, [load]);
  return { ...state, load };
}

function Card({ title, children }: { title: string; children: ReactNode }) {
  return <section className="card" aria-label={title} style={{ padding: '14px 18px', borderRadius: 14 }}><h3 style={{ marginTop: 0 }}>{title}</h3>{children}</section>;
}

export function ReasonCounts({ reasons }: { reasons?: Record<string, number> | null }) {
  const list = Object.entries(reasons ?? {});
  if (!list.length) return null;
  return <ul className="list">{list.map(([code, n]) => <li key={code}>{`${n} × ${notSentReason(code)}`}</li>)}</ul>;
}

type RemindAll = { channels?: Record<string, boolean>; parties?: RemindAllParty[]; quotations?: Array<{ estimateId: string; name: string; number: string; totalPaise: number; message?: string; waLink?: string | null }>;
  totalOverduePaise?: number; perMinute?: number };

export function RemindAllCard({ onSignedOut }: { onSignedOut?: () => void }) {
  const r = useRead<RemindAll>(() => c.getMessagingRemindAll(), onSignedOut);
  const [untickedParties, setUntickedParties] = useState<Set<string>>(new Set());
  const [untickedQuotes, setUntickedQuotes] = useState<Set<string>>(new Set());
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const title = translate('Remind all dues');
  if (r.error && !r.data) return <Card title={title}><ErrorCard error={r.error} onRetry={r.load} /></Card>;
  if (!r.data) return <Card title={title}><SkeletonRows count={3} /></Card>;
  const d = r.data;
  const path = reminderPath(d.channels);
  const channels: string[] = path.by === 'cloud' ? path.channels : [];
  const parties = d.parties ?? [];
  const quotes = d.quotations ?? [];
  const ticked = new Set(parties.map((p) => p.contactId).filter((id) => !untickedParties.has(id)));
  const tickedQ = new Set(quotes.map((q) => q.estimateId).filter((id) => !untickedQuotes.has(id)));
  const chosen = remindAllChosen(parties, ticked, quotes, tickedQ);
  const toggle = (set: Set<string>, put: (s: Set<string>) => void, id: string) => { const n = new Set(set); if (n.has(id)) n.delete(id); else n.add(id); put(n); };
  const send = async () => {
    setBusy(true); setError('');
    try {
      const reply = await c.createMessagingRemindAll({ contactIds: chosen.contactIds, estimateIds: chosen.estimateIds, channels }) as { queued?: number };
      setNote((reply?.queued ?? 0) > 0
        ? translateWith('{0} messages are on their way. See them in Messages to customers → Sent log.', reply.queued)
        : translate('Nothing new to send — these were already reminded today.'));
      setAsking(false);
      r.load();
    } catch (e) { setError(msg(e, 'Could not send')); } finally { setBusy(false); }
  };
  return (
    <Card title={title}>
      <p>{!parties.length && !quotes.length ? translate('No bill is past its due date with money left on it.')
        : `${translateWith(parties.length === 1 ? '{0} party owes {1} past the due date' : '{0} parties owe {1} past the due date', parties.length, formatMoney(d.totalOverduePaise ?? 0))}. ${channels.length
          ? translateWith('Sends by {0}.', channels.map(channelLabel).join(', ')) : translate('Send each reminder on WhatsApp — it opens with the message ready.')}`}</p>
      {parties.map((p) => (
        <div key={p.contactId} className="remind-party" style={{ borderTop: '1px solid var(--border, #ddd)', padding: '6px 0' }}>
          <div className="between">
            <strong>{p.name} · {formatMoney(p.balancePaise)}</strong>
            {channels.length > 0 && !p.remindedToday && (
              <label><input type="checkbox" checked={ticked.has(p.contactId)} onChange={() => toggle(untickedParties, setUntickedParties, p.contactId)} /> {translate('Send')}</label>
            )}
            {!channels.length && p.waLink && <OwnWhatsAppButton contactId={p.contactId} listed={p.waLink} />}
          </div>
          <small className="muted">{[translateWith(p.invoiceCount === 1 ? '{0} bill overdue' : '{0} bills overdue', p.invoiceCount),
            translateWith('{0} of it overdue', formatMoney(p.overduePaise)), p.remindedToday ? translate('Reminded today') : '', p.blockedReason ? notSentReason(p.blockedReason) : '']
            .filter(Boolean).join(' · ')}</small>
          {p.message && <p className="hint" style={{ margin: '4px 0' }}>{p.message}</p>}
        </div>
      ))}
      {quotes.length > 0 && <h4>{translate('Quotations to follow up')}</h4>}
      {quotes.map((q) => (
        <div key={q.estimateId} style={{ padding: '6px 0' }}>
          <div className="between">
            <span>{[q.name, q.number, formatMoney(q.totalPaise)].join(' · ')}</span>
            {channels.length ? <label><input type="checkbox" checked={tickedQ.has(q.estimateId)} onChange={() => toggle(untickedQuotes, setUntickedQuotes, q.estimateId)} /> {translate('Send')}</label>
              : q.waLink ? <a href={q.waLink} target="_blank" rel="noopener noreferrer">{translate('Send on my WhatsApp')}</a> : null}
          </div>
          {q.message && <p className="hint" style={{ margin: '4px 0' }}>{q.message}</p>}
        </div>
      ))}
      {channels.length > 0 && <button type="button" className="btn primary" disabled={chosen.count === 0} onClick={() => setAsking(true)}>{translateWith('Send {0} reminders', chosen.count)}</button>}
      {asking && (
        <div role="dialog" aria-label={translateWith('Send {0} reminders?', chosen.count)} className="card" style={{ padding: 12, marginTop: 8 }}>
          <strong>{translateWith('Send {0} reminders?', chosen.count)}</strong>
          <p>{translateWith('They go by {0}, about {1} a minute. Customers who said no, or have not agreed, are skipped.', channels.map(channelLabel).join(', '), d.perMinute ?? 0)}</p>
          <div className="row" style={{ gap: 6 }}>
            <button type="button" className="btn" onClick={() => setAsking(false)}>{translate('Cancel')}</button>
            <button type="button" className="btn primary" disabled={busy} onClick={() => void send()}>{busy ? translate('Sending…') : translate('Send')}</button>
          </div>
        </div>
      )}
      {note && <p role="status">{note}</p>}
      {error && <p className="error" role="alert">{error}</p>}
    </Card>
  );
}

/** Sends one party's reminder from the user's own WhatsApp, with a fresh address when the cloud gives one. */
function OwnWhatsAppButton({ contactId, listed }: { contactId: string; listed: string }) {
  const [asking, setAsking] = useState(false);
  const open = async () => {
    setAsking(true);
    try {
      const link = await reminderWhatsAppLink(contactId, listed);
      if (link) openHttpsLink(link);
    } finally { setAsking(false); }
  };
  return (
    <button type="button" className="btn" disabled={asking} onClick={() => void open()}>
      {asking ? translate('Getting the link…') : translate('Send on my WhatsApp')}
    </button>
  );
}

type Prefs = { receivableRemindersEnabled?: boolean; customerReminderConsentRequired?: boolean; quietHoursStart?: string | null; quietHoursEnd?: string | null };

export function QuietHours({ prefs, saving, save }: { prefs: Prefs; saving: boolean; save: (changes: Prefs) => void }) {
  const [from, setFrom] = useState(prefs.quietHoursStart ?? '');
  const [to, setTo] = useState(prefs.quietHoursEnd ?? '');
  useEffect(() => { setFrom(prefs.quietHoursStart ?? ''); setTo(prefs.quietHoursEnd ?? ''); }, [prefs.quietHoursStart, prefs.quietHoursEnd]);
  const changed = from !== (prefs.quietHoursStart ?? '') || to !== (prefs.quietHoursEnd ?? '');
  return (
    <fieldset style={{ border: 0, padding: 0 }}>
      <legend><strong>{translate('Quiet hours')}</strong></legend>
      <div className="row" style={{ gap: 8, alignItems: 'center' }}>
        <input type="time" aria-label={translate('Quiet from')} value={from} onChange={(e) => setFrom(e.target.value)} />
        <span>{translate('to')}</span>
        <input type="time" aria-label={translate('Quiet until')} value={to} onChange={(e) => setTo(e.target.value)} />
        {changed && <button type="button" className="btn" disabled={saving || !quietHoursSavable(from, to)} onClick={() => save({ quietHoursStart: from || null, quietHoursEnd: to || null })}>{translate('Save')}</button>}
      </div>
      <small className="hint">{translate('A reminder due inside these hours waits until they end.')}</small>
    </fieldset>
  );
}

export function ReminderControls({ onSignedOut }: { onSignedOut?: () => void }) {
  const prefs = useRead<Prefs>(() => c.listNotificationPreferences(), onSignedOut);
  const summary = useRead<{ grantedCount?: number; optedOutCount?: number }>(() => c.getNotificationConsentsSummary(), onSignedOut);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');
  const title = translate('Controls');
  if (prefs.error && !prefs.data) return <Card title={title}><ErrorCard error={prefs.error} onRetry={prefs.load} /></Card>;
  if (!prefs.data) return <Card title={title}><SkeletonRows count={3} /></Card>;
  const p = prefs.data;
  const save = async (changes: Prefs) => {
    setSaving(true); setError('');
    try { await c.saveNotificationPreferences(changes); prefs.load(); } catch (e) { setError(msg(e, 'Could not save')); } finally { setSaving(false); }
  };
  const s = summary.data;
  return (
    <Card title={title}>
      <label className="row" style={{ gap: 8 }}>
        <input type="checkbox" disabled={saving} checked={!!p.receivableRemindersEnabled} onChange={(e) => void save({ receivableRemindersEnabled: e.target.checked })} />
        <span><strong>{translate('Master switch')}</strong><br /><small className="hint">{translate('Off means nothing is ever queued, whatever the rules say.')}</small></span>
      </label>
      <label className="row" style={{ gap: 8 }}>
        <input type="checkbox" disabled={saving} checked={!!p.customerReminderConsentRequired} onChange={(e) => void save({ customerReminderConsentRequired: e.target.checked })} />
        <span><strong>{translate('Only customers who agreed')}</strong><br /><small className="hint">{s
          ? translateWith('{0} consent{1} recorded, {2} opted out.', s.grantedCount ?? 0, (s.grantedCount ?? 0) === 1 ? '' : 's', s.optedOutCount ?? 0)
          : translate('Record consent on each customer.')}</small></span>
      </label>
      <QuietHours prefs={p} saving={saving} save={(ch) => void save(ch)} />
      {error && <p className="error" role="alert">{error}</p>}
    </Card>
  );
}

export function ReminderSchedule({ onSignedOut }: { onSignedOut?: () => void }) {
  const read = useRead<unknown>(() => c.listPaymentRemindersRules(), onSignedOut);
  const [rules, setRules] = useState<ReminderRule[] | null>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState('');
  useEffect(() => { if (read.data && rules === null) setRules(itemsOf<ReminderRule>((read.data as { rules?: unknown }).rules ?? read.data)); }, [read.data, rules]);
  const title = translate('Schedule');
  if (read.error && !rules) return <Card title={title}><ErrorCard error={read.error} onRetry={read.load} /></Card>;
  const edit = (i: number, change: Partial<ReminderRule>) => { setSaved(false); setRules((rs) => rs!.map((r, j) => (j === i ? { ...r, ...change } : r))); };
  const blocked = !rules || rules.some(ruleBlocksSaving);
  const save = async () => {
    if (!rules) return;
    setSaving(true); setError('');
    try {
      const reply = await c.savePaymentRemindersRules({ rules: rules.map(ruleForSaving) });
      setRules(itemsOf<ReminderRule>((reply as { rules?: unknown })?.rules ?? reply));
      setSaved(true);
    } catch (e) { setError(msg(e, 'Could not save the rules')); } finally { setSaving(false); }
  };
  return (
    <Card title={title}>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        <small className="hint">{translateWith('A message may use only {0}. Anything else is refused rather than reaching a customer as text.', REMINDER_PLACEHOLDERS.map((p) => `{{${p}}}`).join(' '))}</small>
        <button type="button" className="btn" disabled={!rules || rules.length >= MAX_RULES} onClick={() => { setSaved(false); setRules((rs) => [...(rs ?? []), newRule()]); }}>{translate('+ Add a reminder')}</button>
      </div>
      {!rules ? <SkeletonRows count={2} /> : !rules.length ? <p>{translate('No reminders set up. Add one — each starts switched off.')}</p> : rules.map((r, i) => {
        const bad = badPlaceholder(r.templateBody);
        return (
          <div key={r.id ?? `new-${i}`} className="reminder-rule" style={{ borderTop: '1px solid var(--border, #ddd)', padding: '8px 0', display: 'grid', gap: 6 }}>
            <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
              <label><input type="checkbox" checked={r.isEnabled} onChange={(e) => edit(i, { isEnabled: e.target.checked })} /> {translate('On')}</label>
              {r.offsetKind !== 'ON_DUE' && <input type="number" min={1} max={180} style={{ width: 70 }} aria-label={translate('Days')} value={r.offsetDays} onChange={(e) => edit(i, { offsetDays: daysFromInput(e.target.value) })} />}
              <label>{translate('When')}{' '}
                <select value={r.offsetKind} onChange={(e) => edit(i, { offsetKind: e.target.value as OffsetKind })}>
                  {OFFSET_KINDS.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
                </select>
              </label>
              <label>{translate('Channel')}{' '}
                <select value={r.channel} onChange={(e) => edit(i, { channel: e.target.value })}>
                  {REMINDER_CHANNELS.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
                </select>
              </label>
              <button type="button" className="btn link" onClick={() => { setSaved(false); setRules((rs) => rs!.filter((_, j) => j !== i)); }}>{translate('Remove')}</button>
            </div>
            <textarea aria-label={translate('Message')} maxLength={MAX_TEMPLATE} rows={2} value={r.templateBody} onChange={(e) => edit(i, { templateBody: e.target.value })} />
            {bad && <small className="error">{translateWith('{0} is not allowed.', bad)}</small>}
            {(r.channel === 'whatsapp' || r.channel === 'sms') && <small className="hint">{translate('WhatsApp and SMS go out only once connected in Settings → Integrations; until then these stay queued, unsent.')}</small>}
          </div>
        );
      })}
      <div className="row" style={{ gap: 8, alignItems: 'center' }}>
        <button type="button" className="btn primary" disabled={saving || blocked} onClick={() => void save()}>{saving ? translate('Saving…') : translate('Save schedule')}</button>
        {saved && <span role="status">{translate('Schedule saved.')}</span>}
        {error && <span className="error" role="alert">{error}</span>}
      </div>
    </Card>
  );
}

type Due = { id: string; contactId: string; channel: string; status: string; scheduledFor?: string | null; sentAt?: string | null; renderedBody?: string; skipReason?: string | null };
const QUEUE_FILTERS: ReadonlyArray<[string, string]> = [['', 'All'], ['QUEUED', 'Queued'], ['SKIPPED', 'Skipped'], ['SENT', 'Sent'], ['CANCELLED', 'Cancelled']];

export function ReminderQueue({ onSignedOut }: { onSignedOut?: () => void }) {
  const contacts = useContactMap(onSignedOut);
  const [status, setStatus] = useState('');
  const [page, setPage] = useState(1);
  const [data, setData] = useState<{ items: Due[]; counts: Record<string, number>; totalPages: number } | null>(null);
  const [readError, setReadError] = useState<unknown>(null);
  const [tick, setTick] = useState(0);
  const [busy, setBusy] = useState<'' | 'queue' | 'send'>('');
  const [outcome, setOutcome] = useState<{ text: string; reasons?: Record<string, number> } | null>(null);
  const [error, setError] = useState('');
  const [consent, setConsent] = useState<{ id: string; name: string } | null>(null);
  useEffect(() => {
    let live = true;
    c.getPaymentRemindersDue({ page, status: status || undefined }).then((r) => {
      const reply = r as { counts?: Record<string, number>; meta?: { totalPages?: number }; pagination?: { totalPages?: number } };
      if (live) { setData({ items: itemsOf<Due>(r), counts: reply.counts ?? {}, totalPages: reply.meta?.totalPages ?? reply.pagination?.totalPages ?? 1 }); setReadError(null); }
    }, (e: unknown) => { if (e instanceof ApiError && e.status === 401) onSignedOut?.(); if (live) setReadError(e); });
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [page, status, tick]);
  const act = async (which: 'queue' | 'send') => {
    if (busy) return;
    setBusy(which); setError(''); setOutcome(null);
    try {
      if (which === 'queue') {
        const r = await c.evaluatePaymentReminders() as { disabled?: boolean; queued?: number; skipped?: number; reasons?: Record<string, number> };
        setOutcome(r.disabled ? { text: translate('Nothing queued — the master switch is off.') }
          : { text: translateWith('Queued {0}, skipped {1}. Nothing has been sent yet.', r.queued ?? 0, r.skipped ?? 0), reasons: r.reasons });
      } else {
        const r = await c.sendPaymentRemindersDue() as { checked?: number; sent?: number; notSent?: Record<string, number> };
        setOutcome({ text: translateWith('Checked {0} due reminder{1}, sent {2}.', r.checked ?? 0, r.checked === 1 ? '' : 's', r.sent ?? 0), reasons: r.notSent });
      }
      setTick((t) => t + 1);
    } catch (e) { setError(msg(e, 'That did not work')); } finally { setBusy(''); }
  };
  const title = translate('Queue');
  const nameOf = (id: string) => (contacts.data ? String(contacts.data.get(id)?.displayName ?? translate('Customer')) : '—');
  return (
    <Card title={title}>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
        {QUEUE_FILTERS.map(([k, label]) => (
          <button key={k || 'all'} type="button" aria-pressed={status === k} className={`btn${status === k ? ' primary' : ''}`} onClick={() => { setStatus(k); setPage(1); }}>
            {translate(label)}{k && data?.counts[k] != null ? ` ${data.counts[k]}` : ''}
          </button>
        ))}
        <span style={{ flex: 1 }} />
        <button type="button" className="btn" disabled={!!busy} onClick={() => void act('queue')}>{busy === 'queue' ? translate('Checking…') : translate('Queue reminders')}</button>
        <button type="button" className="btn primary" disabled={!!busy} onClick={() => void act('send')}>{busy === 'send' ? translate('Sending…') : translate('Send what is due')}</button>
      </div>
      {outcome && <div role="status"><p>{outcome.text}</p><ReasonCounts reasons={outcome.reasons} /></div>}
      {error && <p className="error" role="alert">{error}</p>}
      {readError != null && !data ? <ErrorCard error={readError} onRetry={() => setTick((t) => t + 1)} /> : !data ? <SkeletonRows count={3} /> : !data.items.length
        ? <p>{translate('Nothing here. “Queue reminders” builds the list from your unpaid bills.')}</p> : (
          <ul className="list">
            {data.items.map((d) => {
              const pill = reminderPill(d);
              return (
                <li key={d.id} style={{ padding: '6px 0' }}>
                  <div className="between">
                    <span>{nameOf(d.contactId)} · {channelLabel(d.channel)} · {d.sentAt ? `${translate('sent ')}${dateText(d.sentAt)}` : `${translate('for ')}${d.scheduledFor ? dateTimeText(d.scheduledFor) : ''}`}</span>
                    <span className="row" style={{ gap: 6 }}>
                      <span className={`pill ${pill.tone}`}>{translate(pill.label)}</span>
                      <button type="button" className="btn link" onClick={() => setConsent({ id: d.contactId, name: nameOf(d.contactId) })}>{translate('Consent')}</button>
                      {d.status === 'QUEUED' && <button type="button" className="btn link" onClick={() => { void c.cancelPaymentRemindersDue(d.id).then(() => setTick((t) => t + 1), (e: unknown) => setError(msg(e, 'That did not work'))); }}>{translate('Cancel')}</button>}
                    </span>
                  </div>
                  {d.renderedBody && <small>{d.renderedBody}</small>}
                  {d.skipReason && <div className="error"><small>{notSentReason(d.skipReason)}</small></div>}
                </li>
              );
            })}
          </ul>
        )}
      {data && data.totalPages > 1 && (
        <div className="row" style={{ gap: 6 }}>
          <button type="button" className="btn" disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>‹</button>
          <span>{translateWith('Page {0} of {1}', page, data.totalPages)}</span>
          <button type="button" className="btn" disabled={page >= data.totalPages} onClick={() => setPage((p) => p + 1)}>›</button>
        </div>
      )}
      {consent && <ContactConsent contactId={consent.id} name={consent.name} onClose={() => setConsent(null)} />}
    </Card>
  );
}

type Consent = Record<string, { status?: string; suppressionReason?: string | null; updatedAt?: string | null }>;

export function ContactConsent({ contactId, name, onClose }: { contactId: string; name: string; onClose: () => void }) {
  const [consents, setConsents] = useState<Consent | null>(null);
  const [error, setError] = useState('');
  const [links, setLinks] = useState<Record<string, { url: string; expiresAt?: string }>>({});
  const load = useCallback(() => {
    c.getNotificationConsentsContact(contactId).then((r) => {
      // The cloud answers a row per channel, or the channels by name.
      const reply = r as { channels?: Consent } & Consent;
      const rows = Array.isArray(r) ? (r as Array<{ channel: string } & Consent[string]>) : null;
      setConsents(rows ? Object.fromEntries(rows.map((x) => [x.channel, x])) : reply.channels ?? reply);
    }, (e: unknown) => setError(msg(e, 'Could not save')));
  }, [contactId]);
  useEffect(() => { load(); }, [load]);
  const choose = async (channel: string, status: string) => {
    setError('');
    try {
      await c.saveNotificationConsentsContact(contactId, { channel, status, source: 'desktop_manual', ...(status === 'granted' ? { legalBasis: 'customer_request' } : {}) });
      load();
    } catch (e) { setError(msg(e, 'Could not save')); }
  };
  const optOut = async (channel: string) => {
    setError('');
    try {
      const r = await c.getNotificationConsentsContactOptOutLink(contactId, channel) as { url: string; expiresAt?: string };
      setLinks((l) => ({ ...l, [channel]: r }));
    } catch (e) { setError(msg(e, 'Could not create the link')); }
  };
  const title = translateWith('Reminders to {0}', name);
  return (
    <div role="dialog" aria-label={title} className="card consent-dialog" style={{ padding: '14px 18px', borderRadius: 14, marginTop: 10 }}>
      <div className="between"><h3 style={{ margin: 0 }}>{title}</h3><button type="button" className="btn" onClick={onClose}>{translate('Close')}</button></div>
      <p className="hint">{translate('Record only what the customer actually told you. With consent required, a customer who has not agreed on a channel is never messaged on it.')}</p>
      {!consents && !error ? <SkeletonRows count={3} /> : REMINDER_CHANNELS.map(([ch, label]) => {
        const s = consents?.[ch] ?? {};
        const status = s.status ?? 'unknown';
        return (
          <div key={ch} style={{ padding: '6px 0' }}>
            <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
              <span><strong>{translate(label)}</strong>{' '}
                <small>{translate(CONSENT_STATUS_LABELS[status] ?? status)}{s.suppressionReason ? translateWith(' · blocked: {0}', s.suppressionReason) : ''}{s.updatedAt ? ` · ${dateText(s.updatedAt)}` : ''}</small></span>
              <span className="row" style={{ gap: 6 }}>
                <select aria-label={`${translate(label)}${translate(' consent')}`} value={status} onChange={(e) => void choose(ch, e.target.value)}>
                  {Object.entries(CONSENT_STATUS_LABELS).map(([k, l]) => <option key={k} value={k}>{translate(l)}</option>)}
                </select>
                <button type="button" className="btn" title={translate('A signed link the customer can open to stop these messages themselves')} onClick={() => void optOut(ch)}>{translate('Opt-out link')}</button>
              </span>
            </div>
            {links[ch] && (
              <div>
                <small>{translateWith('{0} opt-out link · expires {1}', translate(label), links[ch].expiresAt ? dateText(links[ch].expiresAt!) : '—')}</small>
                <input readOnly value={links[ch].url} aria-label={translateWith('{0} opt-out link', translate(label))} onFocus={(e) => e.target.select()} style={{ width: '100%' }} />
              </div>
            )}
          </div>
        );
      })}
      {error && <p className="error" role="alert">{error}</p>}
    </div>
  );
}

export function Reminders({ onSignedOut }: { onSignedOut?: () => void; go?: unknown; business?: Row | null }) {
  return (
    <div className="page reminders" style={{ display: 'grid', gap: 14 }}>
      <header>
        <h1 style={{ margin: 0, fontSize: 22 }}>{translate('Payment reminders')}</h1>
        <p className="muted" style={{ margin: 0 }}>{translate('When Quorvel may nudge a customer about an unpaid bill — and only customers who agreed to it.')}</p>
      </header>
      <RemindAllCard onSignedOut={onSignedOut} />
      <ReminderControls onSignedOut={onSignedOut} />
      <ReminderSchedule onSignedOut={onSignedOut} />
      <ReminderQueue onSignedOut={onSignedOut} />
    </div>
  );
}
