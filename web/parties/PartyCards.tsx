// Cards beside the party editor that read the party's standing in the cloud; each needs the
// connection and the party's cloud id, and says so when it cannot show anything.
import { useEffect, useState } from 'react';
import { markText, translate, translateWith } from '../i18n/translate';
import { contactLedger } from '../cloud/endpoints/contacts';
import { ApiError } from '../cloud/errors';
import { subscribe } from '../cloud/localdb';
import { dateText, formatMoney } from '../shell/format';
import { useTrade } from '../trades/useTrade';
import { tradeWord } from '../trades/vocabulary';
import { BALANCE_SIDE_TEXT, balanceSide } from './rules';

export function NeedsConnectionNote({ cloudId, online, what }: { cloudId: string | null; online: boolean; what: string }) {
  if (online && cloudId) return null;
  return <p className="hint">{online ? translate('This party has not synced yet, so there is nothing more to show.') : translateWith('{0} needs a connection.', translate(what))}</p>;
}

export interface PartyLedger {
  from?: string;
  to?: string;
  openingBalancePaise: number;
  closingBalancePaise: number;
  lines: Array<{ voucherType: string; voucherId?: string; voucherNumber?: string | null; date: string; debitPaise: number; creditPaise: number; runningBalancePaise: number }>;
  duesPaise?: number | null;
  outstandingPaise?: number | null;
  advancesHeldPaise?: number | null;
}

export const STATEMENT_KIND_LABELS: Record<string, string> = {
  INVOICE: markText('Invoice'), DEBIT_NOTE: markText('Debit note'), CREDIT_NOTE: markText('Credit note'), PAYMENT_IN: markText('Payment received'),
};

const sideText = (paise: number) => {
  const s = balanceSide(paise);
  return s.who === 'none' ? translate(BALANCE_SIDE_TEXT.none) : translateWith(BALANCE_SIDE_TEXT[s.who], formatMoney(s.amount));
};

/** The headline and the mismatch note of a statement. */
export function statementFigures(l: PartyLedger, supplier: boolean, storedOutstandingPaise: number | null | undefined): { figure: string; note: string; advance: string | null; mismatch: string | null } {
  if (supplier) {
    const mismatch = storedOutstandingPaise != null && storedOutstandingPaise !== l.closingBalancePaise
      ? translateWith('By their ledger: {0}. Their saved balance differs — an opening balance or an older bill usually explains it. Your CA can confirm.', sideText(l.closingBalancePaise))
      : null;
    return { figure: sideText(l.closingBalancePaise), note: translate('By their ledger, opening balance included.'), advance: null, mismatch };
  }
  const dues = l.duesPaise ?? l.outstandingPaise ?? 0;
  const held = l.advancesHeldPaise ?? 0;
  return {
    figure: formatMoney(dues), note: translate('Owed on open bills and opening balance.'),
    advance: held > 0 ? translateWith('Advances held {0} — paid ahead, not taken off the amount above.', formatMoney(held)) : null,
    mismatch: dues - held !== l.closingBalancePaise
      ? translateWith('Their ledger balance for this period is {0}. The two differ — an opening balance or an older bill usually explains it. Your CA can confirm.', formatMoney(l.closingBalancePaise))
      : null,
  };
}

export function PartyStatementCard({ cloudId, online, supplier, storedOutstandingPaise, read = contactLedger }: {
  cloudId: string | null; online: boolean; supplier: boolean; storedOutstandingPaise?: number | null;
  read?: (id: string) => Promise<unknown>;
}) {
  const trade = useTrade();
  const [state, setState] = useState<{ ledger: PartyLedger | null; error: string | null; loading: boolean }>({ ledger: null, error: null, loading: false });
  const [stamp, setStamp] = useState(0);
  useEffect(() => subscribe((c) => { if (c.store === 'invoices' || c.store === 'payments') setStamp((n) => n + 1); }), []);
  useEffect(() => {
    if (!online || !cloudId) return undefined;
    let live = true;
    setState((s) => ({ ...s, loading: true }));
    read(cloudId).then((l) => { if (live) setState({ ledger: l as PartyLedger, error: null, loading: false }); }, (e: unknown) => {
      if (!live) return;
      const error = e instanceof ApiError && e.status === 403
        ? translate('Your account can see this party but not their money. Ask the owner for accounting access.')
        : e instanceof Error && e.message ? e.message : translate('Could not read the statement');
      setState({ ledger: null, error, loading: false });
    });
    return () => { live = false; };
  }, [cloudId, online, stamp, read]);
  const l = state.ledger;
  const f = l ? statementFigures(l, supplier, storedOutstandingPaise) : null;
  return (
    <section className="card party-statement" aria-label={translate(tradeWord(trade.trade, 'partyStatement'))}>
      <h4>{translate(tradeWord(trade.trade, 'partyStatement'))}</h4>
      <NeedsConnectionNote cloudId={cloudId} online={online} what={markText('The statement')} />
      {online && cloudId && (state.error ? <p role="alert">{state.error}</p> : !l ? (
        <div aria-busy="true">{[0, 1, 2].map((i) => <div key={i} className="skeleton-row" />)}</div>
      ) : (
        <>
          <div className="figure" data-testid="statement-figure"><b>{f!.figure}</b></div>
          <p className="hint">{f!.note}</p>
          {f!.advance && <p className="hint">{f!.advance}</p>}
          {f!.mismatch && <p className="notice">{f!.mismatch}</p>}
          {l.from && <p className="hint">{`${dateText(l.from)} – ${dateText(l.to ?? l.from)}`}</p>}
          <table className="statement" style={{ display: 'block', maxHeight: 280, overflowY: 'auto' }}>
            <tbody>
              <tr className="shaded"><td colSpan={4}>{supplier ? sideText(l.openingBalancePaise) : translate('Opening balance')}</td><td>{formatMoney(l.openingBalancePaise)}</td></tr>
              {!l.lines.length && <tr><td colSpan={5}>{translate('Nothing billed or received in this period.')}</td></tr>}
              {l.lines.map((line, i) => (
                <tr key={`${line.voucherId ?? ''}-${i}`}>
                  <td>{translate(STATEMENT_KIND_LABELS[line.voucherType] ?? line.voucherType)}{line.voucherNumber ? ` ${line.voucherNumber}` : ''}</td>
                  <td>{dateText(line.date)}</td>
                  <td>{line.debitPaise ? formatMoney(line.debitPaise) : ''}</td>
                  <td style={{ color: 'var(--success, #1e7f4f)' }}>{line.creditPaise ? formatMoney(line.creditPaise) : ''}</td>
                  <td>{formatMoney(line.runningBalancePaise)}</td>
                </tr>
              ))}
              <tr className="shaded"><td colSpan={4}>{translate('Closing balance')}</td><td><b>{formatMoney(l.closingBalancePaise)}</b></td></tr>
            </tbody>
          </table>
        </>
      ))}
    </section>
  );
}
