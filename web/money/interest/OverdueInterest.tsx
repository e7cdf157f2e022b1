// Interest on overdue bills: every customer with unpaid bills past due on the chosen day and the
// simple interest the cloud works out on them. Nothing is charged here; a bill's interest becomes
// a draft debit note that the user reviews and issues, or not, in the debit note desk.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import type { Go } from '../../shell/frame/route';
import { dateText, formatMoney, istDay, percentText } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { getOverdueInterest, makeInterestDebitNote, setOverdueInterestRate, setPartyInterestRate, type OverdueParty as Party } from './api';
import { RATE_TOO_HIGH, rateFieldText, readRate } from './rates';

export function OverdueInterest({ go, onSignedOut }: { go: Go; onSignedOut: () => void }) {
  // Today is the India business day, as the cloud counts the days late.
  const [asOf, setAsOf] = useState(() => istDay());
  const [typed, setTyped] = useState<string | null>(null);
  const load = useLoad(() => getOverdueInterest(asOf || undefined), [asOf], onSignedOut);
  const saving = useAction();
  const reply = load.data;
  const rateText = typed ?? (reply ? rateFieldText(reply.defaultRateBps) : '');
  const rate = readRate(rateText);
  const save = async () => {
    if (rate.bps === null) return;
    const bps = rate.bps;
    if (await saving.run(() => setOverdueInterestRate(bps))) { setTyped(null); load.reload(); }
  };

  return (
    <div className="card fin-card" data-testid="fin-interest">
      <div className="fin-card-head">
        <h2>{translate('Interest on overdue bills')}</h2>
      </div>
      <p className="muted" style={{ marginTop: 0, marginBottom: 14 }}>
        {translate('Simple interest from the due date on what is still unpaid. Nothing is charged until you make and issue a debit note.')}
      </p>
      <div className="fin-int-head">
        <label>{translate('As on')}<input type="date" value={asOf} onChange={(e) => setAsOf(e.target.value)} /></label>
        <label>{translate('Interest rate for every party (% a year)')}
          <input inputMode="decimal" value={rateText} disabled={!reply} onChange={(e) => setTyped(e.target.value)}
            onKeyDown={(e) => { if (e.key === 'Enter') void save(); }} />
        </label>
        <button type="button" className="btn primary" disabled={!reply || rate.bps === null || saving.busy} onClick={() => void save()}>
          {saving.busy ? translate('Saving…') : translate('Save rate')}
        </button>
      </div>
      {rate.tooHigh && <div className="error" role="alert">{translate(RATE_TOO_HIGH)}</div>}
      {saving.error && <div className="error" role="alert">{saving.error}</div>}
      {load.slow && <SlowBanner />}
      {!reply && load.error && <ErrorCard error={load.cause} onRetry={load.reload} />}
      {!reply && !load.error && <SkeletonRows count={4} />}
      {reply && (
        <>
          <div className="fin-int-figures">
            <div className="fin-int-figure"><span className="muted">{translate('Overdue and unpaid')}</span><b>{formatMoney(reply.totalOutstandingPaise)}</b></div>
            <div className="fin-int-figure"><span className="muted">{translate('Interest')}</span><b>{formatMoney(reply.totalInterestPaise)}</b></div>
          </div>
          <p className="muted" style={{ fontSize: 12.5, marginBottom: 14 }}>
            {translate('Interest is counted on what is still due on each bill (its GST included), from the day after its due date; a bill due today is not overdue yet. GST on the interest is added at the same rate as the bill when you bill it.')}
          </p>
          {reply.parties.length === 0 && <div className="empty" role="status">{translate('No overdue bills on this date.')}</div>}
          {reply.parties.map((p) => (
            <OverdueParty key={p.contactId} party={p} defaultBps={reply.defaultRateBps} asOf={asOf} go={go} onChanged={load.reload} />
          ))}
        </>
      )}
    </div>
  );
}

export function OverdueParty({ party, defaultBps, asOf, go, onChanged }: {
  party: Party; defaultBps: number; asOf: string; go: Go; onChanged: () => void;
}) {
  const [text, setText] = useState(() => (party.rateSource === 'party' ? rateFieldText(party.rateBps) : ''));
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const saving = useAction();
  const making = useAction();
  const rate = readRate(text);
  const empty = text.trim() === '';
  const canSave = (empty || rate.bps !== null) && !saving.busy;
  const save = async () => {
    if (!canSave) return;
    const bps = empty ? null : rate.bps;
    if (await saving.run(() => setPartyInterestRate(party.contactId, bps))) onChanged();
  };
  const make = (invoiceId: string) => void making.run(async () => {
    const note = await makeInterestDebitNote(invoiceId, asOf || undefined);
    setDrafts((d) => ({ ...d, [invoiceId]: note.id }));
  });
  const label = translateWith('Interest rate for {0}', party.partyName);

  return (
    <div className="card fin-party" data-testid="fin-party">
      <div className="fin-party-head">
        <div style={{ minWidth: 0 }}>
          <div className="fin-party-name">{party.partyName}</div>
          <div className="muted" style={{ fontSize: 12.5 }}>
            {translateWith('{0} unpaid · interest {1} at {2} a year', formatMoney(party.outstandingPaise), formatMoney(party.interestPaise), percentText(party.rateBps))}
          </div>
        </div>
        <div className="fin-party-rate">
          <label>{label}
            <input aria-label={label} inputMode="decimal" value={text} placeholder={translateWith('{0} (business rate)', rateFieldText(defaultBps))}
              onChange={(e) => setText(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') void save(); }} />
          </label>
          <button type="button" className="btn" disabled={!canSave} onClick={() => void save()}>{saving.busy ? translate('Saving…') : translate('Save')}</button>
        </div>
      </div>
      {rate.tooHigh && <div className="error" role="alert">{translate(RATE_TOO_HIGH)}</div>}
      {saving.error && <div className="error" role="alert">{saving.error}</div>}
      <div>
        {party.invoices.map((inv) => (
          <div key={inv.invoiceId} className="fin-bill" data-testid="fin-bill">
            <span className="fin-bill-number">{inv.invoiceNumber}</span>
            <span className="fin-bill-when">{translateWith('due {0} · {1} days late', dateText(inv.dueDate), inv.daysOverdue)}</span>
            <span className="fin-bill-money">{formatMoney(inv.balanceDuePaise)}</span>
            <b className="fin-bill-money">{formatMoney(inv.interestPaise)}</b>
            {drafts[inv.invoiceId]
              ? <button type="button" className="btn link" onClick={() => go({ name: 'salesDebitNote', invoiceId: inv.invoiceId, customer: party.partyName })}>{translate('Review the draft')}</button>
              : <button type="button" className="btn" disabled={making.busy || inv.interestPaise <= 0} onClick={() => make(inv.invoiceId)}>{translate('Make interest debit note (draft)')}</button>}
          </div>
        ))}
      </div>
      {making.error && <div className="error" role="alert">{making.error}</div>}
      {Object.keys(drafts).length > 0 && (
        <div className="notice" role="status">{translate('A DRAFT debit note was made. Nothing is charged until you review and issue it under Credit & Debit notes.')}</div>
      )}
    </div>
  );
}
