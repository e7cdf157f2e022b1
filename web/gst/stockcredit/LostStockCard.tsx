// Credit on lost stock: the month's suggestion of the credit to pay back in GSTR-3B table 4(B)(1),
// the shop's confirmation (a smaller amount only with a reason) and taking it back.
import { useState } from 'react';
import { ApiError } from '../../cloud/errors';
import { translate, translateWith } from '../../i18n/translate';
import { isReasonLongEnough, MAX_OVERRIDE_REASON, MIN_OVERRIDE_REASON, ruleBreachText, ruleRefusalOf } from '../../billing/warnings';
import { dateText, formatMoney, toPaise } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { confirmLossReversal, getLossReversal, undoLossReversal, type LossReversal } from '../compliance/api';
import { LOSS_REASONS, lossMonths, monthRange } from '../compliance/rules';

/** A refusal with a rule in its details shows the rule's red line after the message. */
export function saveFailureText(e: unknown): string {
  const details = e instanceof ApiError ? e.details : null;
  const refusal = ruleRefusalOf(details);
  const message = e instanceof Error && e.message ? e.message : translate('Could not save');
  if (!refusal) return message;
  // The cloud's own red line when it sent one, else the rule's in the shop's language.
  const sent = (details as { redLine?: unknown } | null)?.redLine;
  return `${message} ${typeof sent === 'string' && sent.trim() ? refusal.redLine : ruleBreachText(refusal.ruleCode)}`;
}

const reasonLabel = (code: string) => (Object.hasOwn(LOSS_REASONS, code) ? translate(LOSS_REASONS[code]) : code);

function BreachBox({ reason }: { reason?: string | null }) {
  return (
    <div className="gc-breach" role="note">
      {ruleBreachText('ITC_LOSS_REVERSAL_SKIPPED')}{reason ? ` ${translate('Reason:')} ${reason}` : ''}
    </div>
  );
}

function Suggestion({ s }: { s: LossReversal }) {
  const items = s.items.filter((i) => i.itcPaise > 0);
  return (
    <>
      {s.suggestedPaise <= 0
        ? <p className="muted gc-note">{translate('No stock was lost, expired, damaged or given away in this month, or none of it carries credit.')}</p>
        : (
          <>
            <p className="gc-note">{translateWith('Stock lost, expired, damaged or given away this month may carry about {0} of input credit (its cost x its GST rate). The law does not allow credit on such goods (CGST Act s.17(5)(h)), so it is paid back in GSTR-3B table 4(B)(1). This is an estimate. Nothing is reversed until you confirm.', formatMoney(s.suggestedPaise))}</p>
            <div className="gc-table-wrap">
              <table className="table gc-table">
                <thead><tr><th>{translate('Item')}</th><th>{translate('Why')}</th><th className="num">{translate('Quantity')}</th><th className="num">{translate('Credit in it')}</th></tr></thead>
                <tbody>
                  {items.map((i) => (
                    <tr key={`${i.productId}:${i.reason}`}>
                      <td>{i.name}</td><td>{reasonLabel(i.reason)}</td><td className="num">{i.unit ? `${i.quantity} ${i.unit}` : i.quantity}</td><td className="num">{formatMoney(i.itcPaise)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </>
        )}
      {s.missingCostEntries > 0 && <p className="muted gc-note">{translateWith('Movements with no cost on the item: {0}. They carry no credit here.', s.missingCostEntries)}</p>}
    </>
  );
}

function DifferentAmount({ range, suggestedPaise, onDone }: { range: { from: string; to: string }; suggestedPaise: number; onDone: () => void }) {
  const [amount, setAmount] = useState('');
  const [reason, setReason] = useState('');
  const action = useAction({ describe: saveFailureText });
  const paise = toPaise(amount);
  const below = paise !== null && paise < suggestedPaise;
  const blocked = action.busy || paise === null || (below && !isReasonLongEnough(reason));
  const send = () => {
    if (blocked || paise === null) return;
    const why = reason.trim();
    void action.run(async () => {
      await confirmLossReversal({ ...range, amountPaise: paise, ...(why ? { reason: why } : {}) });
      onDone();
    });
  };
  return (
    <form className="gc-different" aria-label={translate('Pay back a different amount')} onSubmit={(e) => { e.preventDefault(); send(); }}>
      <div className="gc-form">
        <label>{translate('Amount to pay back (rupees)')}
          <input value={amount} inputMode="decimal" maxLength={12} onChange={(e) => setAmount(e.target.value)} />
        </label>
      </div>
      {below && (
        <>
          <BreachBox />
          <textarea className="gc-reason" aria-label={translate('Reason')} value={reason} maxLength={MAX_OVERRIDE_REASON}
            placeholder={translateWith('Why you are doing this anyway (at least {0} letters)', MIN_OVERRIDE_REASON)} onChange={(e) => setReason(e.target.value)} />
        </>
      )}
      <div className="gc-actions">
        <button type="submit" className={below ? 'btn danger' : 'btn primary'} disabled={blocked}>
          {below ? translate('Save anyway - I am responsible') : translate('Confirm this amount')}</button>
      </div>
      {action.error && <div className="error gc-error" role="alert">{action.error}</div>}
    </form>
  );
}

export function LostStockCard({ onSignedOut, now = Date.now }: { onSignedOut: () => void; now?: () => number }) {
  const months = lossMonths(now());
  const [month, setMonth] = useState(months.previous);
  const [differing, setDiffering] = useState(false);
  const [reads, setReads] = useState(0);
  const action = useAction({ describe: saveFailureText });
  const range = month <= months.current ? monthRange(month) : null;
  const load = useLoad(() => (range ? getLossReversal(range) : Promise.reject(new Error(translate('Month')))), [month, reads], onSignedOut);
  const again = () => { setDiffering(false); setReads((n) => n + 1); };
  const pickMonth = (m: string) => { setMonth(m); setDiffering(false); action.setError(null); };
  return (
    <section className="card gc-card" aria-label={translate('Credit on lost stock (GSTR-3B 4(B)(1))')}>
      <h2>{translate('Credit on lost stock (GSTR-3B 4(B)(1))')}</h2>
      <p className="muted gc-sub">{translate('Suggested for you to confirm. Nothing is reversed on its own.')}</p>
      <div className="gc-form">
        <label>{translate('Month')}<input type="month" value={month} max={months.current} onChange={(e) => pickMonth(e.target.value)} /></label>
      </div>
      {!range ? <div className="error gc-error" role="alert">{translate('Month')}</div> : (
        <Loaded load={load}>
          {(s) => (
            <div data-testid="gc-loss">
              <Suggestion s={s} />
              {s.confirmed ? (
                <>
                  <p className="gc-note"><b>{translateWith('Confirmed on {0}: {1} is paid back in GSTR-3B table 4(B)(1).', dateText(s.confirmed.at), formatMoney(s.confirmed.paise))}</b></p>
                  {s.confirmed.paise < s.confirmed.suggestedPaise && <BreachBox reason={s.confirmed.reason} />}
                  <div className="gc-actions">
                    <button type="button" className="btn" disabled={action.busy}
                      onClick={() => void action.run(async () => { await undoLossReversal(range); again(); })}>{translate('Take this back')}</button>
                  </div>
                </>
              ) : (s.suggestedPaise > 0 || differing) && (
                <>
                  <div className="gc-actions">
                    <button type="button" className="btn primary" disabled={action.busy || s.suggestedPaise <= 0}
                      onClick={() => void action.run(async () => { await confirmLossReversal(range); again(); })}>
                      {translateWith('Pay back {0} (confirm)', formatMoney(s.suggestedPaise))}</button>
                    <button type="button" className="btn" aria-expanded={differing} onClick={() => setDiffering((d) => !d)}>{translate('Pay back a different amount')}</button>
                  </div>
                  {differing && <DifferentAmount key={month} range={range} suggestedPaise={s.suggestedPaise} onDone={again} />}
                </>
              )}
              {action.error && <div className="error gc-error" role="alert">{action.error}</div>}
            </div>
          )}
        </Loaded>
      )}
      <p className="muted gc-foot">{translate('Stock sent back to the supplier against a credit note is handled by that credit note and needs nothing here. Ask your CA if unsure.')}</p>
    </section>
  );
}
