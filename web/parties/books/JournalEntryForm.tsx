// A manual journal entry: for adjustments no voucher makes on its own. Whether debits equal credits
// is the cloud's check; the form's key stays the same across tries, so a lost reply never posts twice.
import { useRef, useState } from 'react';
import { translate } from '../../i18n/translate';
import { newIdempotencyKey } from '../../cloud/ids';
import { todayLocal, toPaise } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { listLedgers, postJournalEntry, type JournalLine, type NewJournalEntry } from './booksApi';

export type FormLine = { accountCode: string; side: 'debit' | 'credit'; amount: string };

const emptyLine = (side: FormLine['side']): FormLine => ({ accountCode: '', side, amount: '' });

/** The entry to send, or null while a line lacks an account or an amount, or a side is missing. */
export function journalEntryOf(form: { entryDate: string; reference: string; narration: string; lines: FormLine[] }, key: string): NewJournalEntry | null {
  const lines: JournalLine[] = [];
  for (const l of form.lines) {
    const paise = toPaise(l.amount);
    if (!l.accountCode || !paise) return null;
    lines.push(l.side === 'debit' ? { accountCode: l.accountCode, debitPaise: paise } : { accountCode: l.accountCode, creditPaise: paise });
  }
  if (!form.lines.some((l) => l.side === 'debit') || !form.lines.some((l) => l.side === 'credit')) return null;
  const entry: NewJournalEntry = { entryDate: form.entryDate, idempotencyKey: key, lines };
  if (form.narration.trim()) entry.narration = form.narration.trim();
  if (form.reference.trim()) entry.reference = form.reference.trim();
  return entry;
}

export function JournalEntryForm({ onPosted, onSignedOut }: { onPosted: () => void; onSignedOut?: () => void }) {
  const key = useRef(newIdempotencyKey());
  const accounts = useLoad(listLedgers, [], onSignedOut);
  const [entryDate, setEntryDate] = useState(() => todayLocal());
  const [reference, setReference] = useState('');
  const [narration, setNarration] = useState('');
  const [lines, setLines] = useState<FormLine[]>([emptyLine('debit'), emptyLine('credit')]);
  const action = useAction();
  const entry = journalEntryOf({ entryDate, reference, narration, lines }, key.current);
  const setLine = (i: number, patch: Partial<FormLine>) => setLines((ls) => ls.map((l, j) => (j === i ? { ...l, ...patch } : l)));
  const submit = async () => {
    if (!entry) return;
    if (await action.run(() => postJournalEntry(entry))) onPosted();
  };
  return (
    <section className="card" aria-label={translate('New journal entry')} style={{ padding: '16px 18px', borderRadius: 14, marginBottom: 16 }}>
      <div style={{ fontSize: 14.5, fontWeight: 600 }}>{translate('New journal entry')}</div>
      <p className="muted" style={{ fontSize: 12 }}>{translate('For adjustments no voucher makes on its own. Debits must equal credits — the books check that when you post.')}</p>
      <div className="row" style={{ gap: 12, flexWrap: 'wrap' }}>
        <label className="field">{translate('Date')}<input type="date" value={entryDate} onChange={(e) => setEntryDate(e.target.value)} /></label>
        <label className="field">{translate('Reference')}<input value={reference} placeholder="JV-12" onChange={(e) => setReference(e.target.value)} /></label>
        <label className="field" style={{ flex: 1 }}>{translate('Narration')}
          <input value={narration} placeholder={translate('Depreciation on furniture')} onChange={(e) => setNarration(e.target.value)} /></label>
      </div>
      {!accounts.data && accounts.error ? <ErrorCard error={accounts.cause} onRetry={accounts.reload} /> : !accounts.data ? <SkeletonRows count={2} /> : (
        <div style={{ marginTop: 8 }}>
          {lines.map((l, i) => (
            <div className="row" key={i} style={{ gap: 8, marginBottom: 6 }} data-testid="journal-line">
              <select aria-label={translate('Account')} value={l.accountCode} onChange={(e) => setLine(i, { accountCode: e.target.value })}>
                <option value="">{translate('Account…')}</option>
                {accounts.data!.accounts.map((a) => <option key={a.code} value={a.code}>{`${a.code} · ${a.name}`}</option>)}
              </select>
              <select aria-label={translate('Debit or credit')} value={l.side} onChange={(e) => setLine(i, { side: e.target.value as FormLine['side'] })}>
                <option value="debit">{translate('Debit')}</option>
                <option value="credit">{translate('Credit')}</option>
              </select>
              <input aria-label={translate('Amount')} inputMode="decimal" placeholder="₹ 0.00" value={l.amount} onChange={(e) => setLine(i, { amount: e.target.value })} />
              <button type="button" className="btn link" aria-label={translate('Remove line')} disabled={lines.length <= 2}
                onClick={() => setLines((ls) => ls.filter((_, j) => j !== i))}>✕</button>
            </div>
          ))}
          <button type="button" className="btn link" onClick={() => setLines((ls) => [...ls, emptyLine('debit')])}>{translate('+ Add line')}</button>
        </div>
      )}
      {action.error && <div role="alert" className="error" style={{ marginTop: 8 }}>{action.error}</div>}
      <div className="row" style={{ justifyContent: 'flex-end', marginTop: 10 }}>
        <button type="button" className="btn primary" disabled={!entry || action.busy} onClick={submit}>
          {translate(action.busy ? 'Posting…' : 'Post entry')}</button>
      </div>
    </section>
  );
}
