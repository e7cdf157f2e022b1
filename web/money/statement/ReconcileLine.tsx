// One bank line of the reconcile list with what can be done with it.
import { useState } from 'react';
import { translate, translateServer, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { BookEntryLine } from './BookEntryLine';
import { ignoreStatementLine, matchStatementLine, unmatchStatementLine } from './api';
import { LineEntryForm } from './LineEntryForm';
import { StatePill } from './Pill';
import { confidencePill, handCandidates, invoicePill, lineAmount, MAX_TICKED, statusPill } from './reconcile';
import type { BookEntry, StatementLine } from './types';

type Box = 'hand' | 'entry' | null;
type Act = (lineId: string, fn: () => Promise<unknown>) => Promise<boolean>;

const entryKey = (e: Pick<BookEntry, 'kind' | 'id'>) => `${e.kind}:${e.id}`;

function HandMatchBox({ line, unmatchedBook, busy, onMatch }: {
  line: StatementLine; unmatchedBook: readonly BookEntry[]; busy: boolean; onMatch: (entries: BookEntry[]) => void;
}) {
  const candidates = handCandidates(line, unmatchedBook);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const flip = (key: string) => setTicked((t) => { const n = new Set(t); if (n.has(key)) n.delete(key); else n.add(key); return n; });
  const chosen = candidates.filter((e) => ticked.has(entryKey(e)));
  return (
    <div className="notice statement-hand-match" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6 }}>
      <div>{translate('Tick the entry, or several entries that together make this bank line.')}</div>
      {candidates.length === 0 ? (
        <div className="muted">{translate('No unmatched entries in your books move money this way.')}</div>
      ) : (
        <>
          <div style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 4, maxHeight: 260, overflow: 'auto' }}>
            {candidates.map((e) => (
              <label key={entryKey(e)} className="row" style={{ gap: 8, alignItems: 'flex-start' }}>
                <input type="checkbox" checked={ticked.has(entryKey(e))} onChange={() => flip(entryKey(e))} />
                <BookEntryLine entry={e} />
              </label>
            ))}
          </div>
          <div>
            <button type="button" className="btn primary" disabled={busy || chosen.length === 0 || chosen.length > MAX_TICKED}
              onClick={() => onMatch(chosen)}>
              {translateWith('Match {0} ticked', chosen.length)}
            </button>
          </div>
        </>
      )}
    </div>
  );
}

export function ReconcileLine({ accountId, line, unmatchedBook, busy, error, act, onPosted, onSignedOut }: {
  accountId: string;
  line: StatementLine;
  unmatchedBook: readonly BookEntry[];
  busy: boolean;
  error: string | null;
  act: Act;
  onPosted: () => void;
  onSignedOut?: () => void;
}) {
  const [box, setBox] = useState<Box>(null);
  const toggle = (which: Exclude<Box, null>) => setBox((b) => (b === which ? null : which));
  const amount = lineAmount(line);
  const suggestion = line.suggestion ?? null;
  const invoice = !suggestion ? line.invoiceSuggestion ?? null : null;
  const run = (fn: () => Promise<unknown>) => act(line.id, fn);
  const matchWith = (entries: readonly BookEntry[]) => {
    void run(() => matchStatementLine(accountId, line.id, entries)).then((ok) => { if (ok) setBox(null); });
  };

  return (
    <div className="statement-line" data-testid="statement-line"
      style={{ border: '1px solid var(--divider)', borderRadius: 12, padding: '10px 12px', display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 8, minWidth: 0 }}>
      <div style={{ display: 'grid', gridTemplateColumns: 'auto minmax(0, 1fr) auto auto', gap: 10, alignItems: 'start' }}>
        <span className="muted" style={{ fontSize: 12.5, whiteSpace: 'nowrap' }}>{dateText(line.txnDate)}</span>
        <div style={{ minWidth: 0 }}>
          <div style={{ fontSize: 13, overflowWrap: 'anywhere' }}>{line.narration}</div>
          {line.reference && <div className="muted" style={{ fontSize: 11.5, overflowWrap: 'anywhere' }}>{line.reference}</div>}
        </div>
        <b style={{ whiteSpace: 'nowrap', color: amount.out ? 'var(--vq-danger)' : 'var(--vq-success)' }}>{amount.text}</b>
        <StatePill pill={statusPill(line.status)} />
      </div>

      {line.status === 'MATCHED' && (
        <div style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 4 }}>
          {(line.matches ?? []).map((e) => <BookEntryLine key={entryKey(e)} entry={e} />)}
          <div>
            <button type="button" className="btn" disabled={busy} onClick={() => { void run(() => unmatchStatementLine(accountId, line.id)); }}>
              {translate('Unmatch')}
            </button>
          </div>
        </div>
      )}

      {line.status === 'IGNORED' && (
        <div>
          <button type="button" className="btn" disabled={busy} onClick={() => { void run(() => ignoreStatementLine(accountId, line.id, false)); }}>
            {translate('Bring back')}
          </button>
        </div>
      )}

      {line.status === 'UNMATCHED' && (
        <>
          {suggestion && (
            <div className="notice statement-suggestion" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6 }}>
              <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
                <b>{translate('Suggested match')}</b>
                <StatePill pill={confidencePill(suggestion.confidence)} />
                {(suggestion.reasons ?? []).length > 0 && (
                  <span className="muted" style={{ fontSize: 12 }}>{(suggestion.reasons ?? []).map((r) => translateServer(r)).join(' · ')}</span>
                )}
              </div>
              {(suggestion.entries ?? []).map((e) => <BookEntryLine key={entryKey(e)} entry={e} />)}
              <div>
                <button type="button" className="btn primary" disabled={busy} onClick={() => matchWith(suggestion.entries ?? [])}>
                  {translate('Confirm')}
                </button>
              </div>
            </div>
          )}
          {invoice && (
            <div className="notice statement-invoice-suggestion" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6 }}>
              <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
                <b>{translate('Names an unpaid invoice')}</b>
                <StatePill pill={invoicePill(invoice.exact === true)} />
              </div>
              <div style={{ fontSize: 12.5 }}>
                {translateWith('{0}{1} · owes {2}', invoice.invoiceNumber || translate('Invoice'),
                  invoice.partyName ? ` · ${invoice.partyName}` : '', formatMoney(invoice.balanceDuePaise))}
              </div>
              <div>
                <button type="button" className="btn" disabled={busy} onClick={() => setBox('entry')}>
                  {translateWith('Record against {0}', invoice.invoiceNumber || translate('this invoice'))}
                </button>
              </div>
            </div>
          )}
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <button type="button" className={`btn${box === 'hand' ? ' primary' : ''}`} aria-expanded={box === 'hand'} onClick={() => toggle('hand')}>
              {translate('Match by hand')}
            </button>
            <button type="button" className={`btn${box === 'entry' ? ' primary' : ''}`} aria-expanded={box === 'entry'} onClick={() => toggle('entry')}>
              {translate('Make entry')}
            </button>
            <button type="button" className="btn" disabled={busy} onClick={() => { void run(() => ignoreStatementLine(accountId, line.id, true)); }}>
              {translate('Ignore')}
            </button>
          </div>
          {box === 'hand' && <HandMatchBox line={line} unmatchedBook={unmatchedBook} busy={busy} onMatch={matchWith} />}
          {box === 'entry' && (
            <LineEntryForm accountId={accountId} line={line} onSignedOut={onSignedOut}
              onDone={() => { setBox(null); onPosted(); }} />
          )}
        </>
      )}
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}
