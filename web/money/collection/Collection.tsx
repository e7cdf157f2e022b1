// The collection screen: what is owed and overdue, what came in, whether automatic reminders would
// go out, the customers to chase with a reminder ready, and the receipts kept on this computer.
// The figures are the cloud's; the list to chase falls back to the bills kept here, and the
// receipts are read from here only, so both show without a network.
import type { ReactNode } from 'react';
import { plural, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { whenText } from '../../shell/typedWords';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { useLocalRows } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { tradeWords } from '../../shell/trade/menus';
import { getTrade } from '../../trades/tradeStore';
import { withPoweredBy } from '../../messaging/shareTexts';
import { AdvancesHeld } from '../../sales/kit/advances';
import { WhatsAppOrCopy } from '../../billing/list/TradeCards';
import {
  getCollectionActivity, getCustomerSummaryReport, getDashboardReport, getNotificationConsentSummary, getPaymentReminderRules,
  getReceivablesAgingReport, overdueCustomers,
} from './api';
import {
  latestPayments, overdueFromLocal, payerNameOf, paymentSourceWord, reminderBlockers, reminderRuleLabel, reminderText, type OverdueCustomer,
} from './collectionRules';
import './collection.css';

const DANGER = 'var(--vq-danger)';
const SUCCESS = 'var(--vq-success)';
const ACCENT = 'var(--vq-accent)';

type Props = { go: (r: Route) => void; business: DeskBusiness | null; onSignedOut: () => void };

function Figure({ label, value, note, color, testId }: { label: string; value: string; note: string; color?: string; testId?: string }) {
  return (
    <div className="card kpi" data-testid={testId}>
      <div className="kpi-label">{label}</div>
      <div className="kpi-value" style={{ color }}>{value}</div>
      <div className="kpi-note">{note}</div>
    </div>
  );
}

function Section({ title, aside, sub, children }: { title: string; aside?: string; sub?: string; children: ReactNode }) {
  return (
    <section className="card collection-card" aria-label={title}>
      <div className="collection-card-head">
        <h2>{title}</h2>
        {aside && <span className="muted">{aside}</span>}
      </div>
      {sub && <p className="muted collection-sub">{sub}</p>}
      {children}
    </section>
  );
}

const money = (p: number | null | undefined) => (typeof p === 'number' ? formatMoney(p) : '—');

export function Collection({ go, business, onSignedOut }: Props) {
  const dashboard = useLoad(() => getDashboardReport(), [], onSignedOut);
  const ageing = useLoad(() => getReceivablesAgingReport(), [], onSignedOut);
  const summary = useLoad(() => getCustomerSummaryReport(), [], onSignedOut);
  const word = tradeWords(getTrade()).collection ?? 'Payment Collection';
  const owing = summary.data?.receivableCustomerCount ?? 0;
  const late = summary.data?.overdueCustomerCount ?? 0;
  return (
    <div className="page collection">
      <div className="between collection-head">
        <div>
          <h1>{translate(word)}</h1>
          <p className="muted">{translate('Who owes you, how late they are, and what Quorvel may send on your behalf.')}</p>
        </div>
        <button type="button" className="btn" onClick={() => go({ name: 'paymentInbox' })}>{translate('Payments inbox')}</button>
      </div>
      <div className="kpis collection-figures">
        <Figure label={translate('Total Outstanding')} value={money(dashboard.data?.receivablePaise)} color={ACCENT} testId="figure-outstanding"
          note={translateWith('across {0} customer{1}', owing, owing === 1 ? '' : 's')} />
        <Figure label={translate('Overdue')} value={money(summary.data?.overduePaise)} color={(summary.data?.overduePaise ?? 0) > 0 ? DANGER : undefined}
          note={translateWith('{0} customer{1} past due', late, late === 1 ? '' : 's')} testId="figure-overdue" />
        <Figure label={translate('Collected')} value={money(dashboard.data?.collected?.currentPaise)} color={SUCCESS} note={translate('this period')} />
        <Figure label={translate('Not yet due')} value={money(ageing.data?.currentPaise)} note={translate('current, from the ageing buckets')} />
      </div>
      <AdvancesHeld go={go} onSignedOut={onSignedOut} />
      <div className="collection-grid">
        <AutomaticReminders go={go} onSignedOut={onSignedOut} />
        <MoneyToCollect go={go} business={business} onSignedOut={onSignedOut} />
        <MoneyReceived />
        <CollectionActivity onSignedOut={onSignedOut} />
      </div>
    </div>
  );
}

function AutomaticReminders({ go, onSignedOut }: { go: Props['go']; onSignedOut: () => void }) {
  const settings = useLoad(() => getPaymentReminderRules(), [], onSignedOut);
  const consent = useLoad(() => getNotificationConsentSummary(), [], onSignedOut);
  const s = settings.data;
  const title = translate('Automatic reminders');
  if (!s) return <Section title={title}>{settings.error ? null : <p className="muted">{translate('Checking…')}</p>}</Section>;
  const blockers = reminderBlockers(s.controls, consent.data);
  const c = s.controls;
  const quiet = c.quietHoursStart && c.quietHoursEnd ? `${c.quietHoursStart}–${c.quietHoursEnd}` : translate('none set');
  const allowed = s.allowedPlaceholders.length ? s.allowedPlaceholders.map((p) => `{{${p}}}`).join(', ') : translate('the allowed placeholders');
  return (
    <Section title={title}>
      {blockers.length > 0 && (
        <div className="notice collection-blockers" role="status">
          <b>{translate('Nothing will be sent yet.')}</b>
          <ul>{blockers.map((b) => <li key={b}>{translate(b)}</li>)}</ul>
        </div>
      )}
      <dl className="collection-controls">
        <dt>{translate('Master switch')}</dt><dd>{c.receivableRemindersEnabled ? translate('On') : translate('Off')}</dd>
        <dt>{translate('Customer consent')}</dt><dd>{c.customerReminderConsentRequired ? translate('Required') : translate('Not required')}</dd>
        <dt>{translate('Quiet hours')}</dt><dd>{quiet}</dd>
        <dt>{translate('Cap per customer')}</dt><dd>{translateWith('{0} a day', c.maxPerContactPerDay ?? '—')}</dd>
      </dl>
      {s.rules.length === 0 ? (
        <p className="muted">{translateWith('No reminder schedule has been set up. Rules default to disabled, and a rule may only use {0} — anything else is refused rather than reaching a customer as literal text.', allowed)}</p>
      ) : (
        <ul className="collection-rules">
          {s.rules.map((r, i) => (
            <li key={r.id ?? i} className="between">
              <span>{reminderRuleLabel(r)} <span className="muted">{r.channel}</span></span>
              <span className={`pill ${r.isEnabled ? 'paid' : 'draft'}`}>{r.isEnabled ? translate('On') : translate('Off')}</span>
            </li>
          ))}
        </ul>
      )}
      <div className="row collection-setup">
        <button type="button" className="btn" onClick={() => go({ name: 'reminders' })}>{translate('Set up reminders')}</button>
        <span className="muted">{translate('Quorvel never messages a customer who has not agreed to be contacted.')}</span>
      </div>
    </Section>
  );
}

function shopNameOf(business: DeskBusiness | null): string {
  const pick = (v: unknown) => (typeof v === 'string' && v.trim() ? v.trim() : '');
  return pick(business?.tradeName) || pick(business?.legalName) || translate('us');
}

function MoneyToCollect({ go, business, onSignedOut }: { go: Props['go']; business: DeskBusiness | null; onSignedOut: () => void }) {
  const cloud = useLoad(() => overdueCustomers(), [], onSignedOut);
  const invoices = useLocalRows('invoices');
  const contacts = useLocalRows('contacts');
  const local = overdueFromLocal(invoices, contacts);
  const rows: OverdueCustomer[] | undefined = cloud.data ?? local;
  const shop = shopNameOf(business);
  return (
    <Section title={translate('Money to collect')} sub={translate('Customers with something past due.')}>
      {!rows && <p className="muted">{translate('Loading…')}</p>}
      {rows && rows.length === 0 && (
        <EmptyState glyph="↺" title={translate('Nothing to collect — nice')}
          body={translate('When an invoice goes past its due date it turns up here, with the customer, the days late and a reminder ready to send.')}
          tips={[translate('Three days before due'), translate('On the due date'), translate('Weekly after')]} />
      )}
      {rows && rows.length > 0 && (
        <ul className="collection-list">
          {rows.map((c) => {
            const known = Number.isFinite(c.outstandingPaise);
            const text = known ? withPoweredBy(reminderText({ name: c.displayName, amount: formatMoney(c.outstandingPaise), shop })) : '';
            return (
              <li key={c.id} className="collection-row" data-testid="collect-row">
                <div className="collection-who">
                  <b>{c.displayName}</b>
                  <span className="muted">{c.phone ?? translate('no phone on file')}</span>
                  {c.daysLate !== undefined && c.invoiceCount !== undefined && (
                    <span className="muted">{`${plural('{0} day late', '{0} days late', c.daysLate)} · ${plural('{0} invoice', '{0} invoices', c.invoiceCount)}`}</span>
                  )}
                </div>
                <b className="num" style={{ color: DANGER }}>{known ? formatMoney(c.outstandingPaise) : '—'}</b>
                <div className="row collection-actions">
                  {known && <WhatsAppOrCopy phone={c.phone} text={text} />}
                  <button type="button" className="btn" onClick={() => go({ name: 'customers' })}>{translate('Open ledger')}</button>
                </div>
                {known && <p className="collection-message" data-testid="reminder-text">{text}</p>}
              </li>
            );
          })}
        </ul>
      )}
    </Section>
  );
}

function MoneyReceived() {
  const payments = useLocalRows('payments');
  const contacts = useLocalRows('contacts');
  const rows = latestPayments(payments);
  return (
    <Section title={translate('Money received')} aside={translate('from this computer')} sub={translate('The latest receipts, with or without a network.')}>
      {!rows && <p className="muted">{translate('Loading…')}</p>}
      {rows && rows.length === 0 && (
        <EmptyState glyph="₹" title={translate('No payments recorded yet')}
          body={translate('Every payment you record — cash at the counter, a bank transfer, a UPI receipt — lands here and stays on this computer, so you can see what came in even with the line down.')} />
      )}
      {rows && rows.length > 0 && (
        <ul className="collection-list">
          {rows.map((p) => (
            <li key={String(p.id)} className="collection-row" data-testid="receipt-row">
              <div className="collection-who">
                <b>{payerNameOf(p, contacts)}</b>
                <span className="muted">{`${typeof p.reference === 'string' && p.reference ? translateWith('ref {0}', p.reference) : translate('no reference')} · ${paymentSourceWord(p.source)}`}</span>
              </div>
              <span className="num">{typeof p.amountPaise === 'number' ? formatMoney(p.amountPaise) : '—'} <span className="muted">{dateText(p.receivedAt as string)}</span></span>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}

function CollectionActivity({ onSignedOut }: { onSignedOut: () => void }) {
  const activity = useLoad(() => getCollectionActivity(), [], onSignedOut);
  const title = translate('Collection activity');
  if (!activity.data) return <Section title={title}>{null}</Section>;
  const events = activity.data.filter((e) => e.kind === 'PAYMENT_RECEIVED');
  return (
    <Section title={title}>
      {events.length === 0 ? <p className="muted">{translate('Nothing yet.')}</p> : (
        <ul className="collection-list">
          {events.map((e) => (
            <li key={e.id} className="between collection-event">
              <span>{translateWith('Payment received{0}', e.partyName ? translateWith(' from {0}', e.partyName) : '')} <span className="muted">{whenText(e.at)}</span></span>
              <b className="num" style={{ color: SUCCESS }}>{`+ ${formatMoney(e.amountPaise)}`}</b>
            </li>
          ))}
        </ul>
      )}
    </Section>
  );
}
