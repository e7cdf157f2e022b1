// The stock credit to claim (ITC-01) or pay back (ITC-03) when the shop's GST status changes: a
// helper list of the supplier invoices behind the stock held the day before. It files nothing.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { getStockCredit, type StockCreditKind } from '../compliance/api';
import { dayText } from '../compliance/labels';
import { addDays } from '../compliance/rules';

const KINDS: ReadonlyArray<readonly [StockCreditKind, string]> = [
  ['ITC-01', markText('I now have GST, or I am leaving composition (ITC-01)')],
  ['ITC-03', markText('I am moving to composition (ITC-03)')],
];

function StockList({ kind, asOn, onSignedOut }: { kind: StockCreditKind; asOn: string; onSignedOut: () => void }) {
  const load = useLoad(() => getStockCredit(kind, asOn), [kind, asOn], onSignedOut);
  return (
    <Loaded load={load}>
      {(r) => (
        <div data-testid="gc-stock-list">
          <h3>{r.kind === 'ITC-03' ? translate('Stock credit to pay back (form ITC-03)') : translate('Stock credit to claim (form ITC-01)')}</h3>
          <p className="gc-note">
            {translateWith('Stock held on {0}', dayText(r.asOn))}{' · '}
            {r.daysLeft < 0
              ? translateWith('The last day for form {0} was {1}. Ask your CA.', r.kind, dayText(r.deadline))
              : translateWith('Last day for form {0}: {1} (days left: {2})', r.kind, dayText(r.deadline), r.daysLeft)}
          </p>
          {r.invoices.length === 0 ? <p className="muted gc-note">{translate('No stock with a supplier invoice was found for that day.')}</p> : (
            <div className="gc-table-wrap">
              <table className="table gc-table">
                <thead><tr><th>{translate('Supplier invoice')}</th><th>{translate('Items')}</th><th className="num">{translate('Value')}</th><th className="num">{translate('Input credit')}</th></tr></thead>
                <tbody>
                  {r.invoices.map((b) => (
                    <tr key={b.billId}>
                      <td>{b.vendorName ?? '-'}<div className="gc-small">{[b.vendorGstin ?? '-', b.billNumber ?? '-', dayText(b.billDate)].join(' · ')}</div></td>
                      <td>{b.items.map((i) => `${i.name} x ${i.quantity}`).join(', ')}</td>
                      <td className="num">{formatMoney(b.taxablePaise)}</td>
                      <td className="num">{formatMoney(b.creditPaise)}</td>
                    </tr>
                  ))}
                  <tr><td colSpan={3}><b>{translate('Total credit')}</b></td><td className="num"><b>{formatMoney(r.totals.creditPaise)}</b></td></tr>
                </tbody>
              </table>
            </div>
          )}
          {r.needsCaCertificate && <p className="gc-note">{translate('This is above Rs 2 lakh, so a CA or cost accountant must certify the claim (Rule 40(1)(d)).')}</p>}
          {r.itemsWithoutInvoice > 0 && (
            <p className="muted gc-note">{translateWith('Items in stock with no purchase invoice that can carry credit: {0} (no GSTIN, too old, blocked, or opening stock). They are not in the list.', r.itemsWithoutInvoice)}</p>
          )}
          {r.notes.length > 0 && <ul className="gc-notes">{r.notes.map((n) => <li key={n}>{translate(n)}</li>)}</ul>}
        </div>
      )}
    </Loaded>
  );
}

export function StatusChangeCard({ onSignedOut, now = Date.now }: { onSignedOut: () => void; now?: () => number }) {
  const [kind, setKind] = useState<StockCreditKind>('ITC-01');
  const [starts, setStarts] = useState(() => istDay(now()));
  const [asked, setAsked] = useState<{ kind: StockCreditKind; asOn: string } | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const show = () => {
    // The list is of the stock held the day before the new status starts.
    const asOn = addDays(starts, -1);
    if (!asOn) { setProblem(translate('Type the day as YYYY-MM-DD.')); return; }
    setAsked({ kind, asOn });
  };
  const change = (fn: () => void) => { fn(); setAsked(null); setProblem(null); };
  return (
    <section className="card gc-card" aria-label={translate('Stock credit when your GST status changes')}>
      <h2>{translate('Stock credit when your GST status changes')}</h2>
      <p className="muted gc-sub">{translate('A helper list for form ITC-01 or ITC-03. It files nothing.')}</p>
      <form className="gc-form" onSubmit={(e) => { e.preventDefault(); show(); }}>
        <label>{translate('What is changing?')}
          <select value={kind} onChange={(e) => change(() => setKind(e.target.value as StockCreditKind))}>
            {KINDS.map(([k, label]) => <option key={k} value={k}>{translate(label)}</option>)}
          </select>
        </label>
        <label>{translate('New status starts on')}
          <input type="date" value={starts} onChange={(e) => change(() => setStarts(e.target.value))} />
        </label>
        <button type="submit" className="btn primary" disabled={!starts}>{translate('Show the list')}</button>
      </form>
      {problem && <div className="error gc-error" role="alert">{problem}</div>}
      {asked && <StockList key={`${asked.kind}:${asked.asOn}`} kind={asked.kind} asOn={asked.asOn} onSignedOut={onSignedOut} />}
    </section>
  );
}
