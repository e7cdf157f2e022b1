// The pieces every book table shares: one grid, a header row, amount cells, figure cards, and the
// ledger view of one account or party.
import type { ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import type { LoadState } from '../../shell/state/useLoad';
import type { LedgerBook } from './booksApi';

export const BOOK_COLUMNS = '0.7fr 2.2fr 1fr 1fr 1fr';

export function BookRow({ children, shaded, title, onOpen, testId }: { children: ReactNode; shaded?: boolean; title?: string; onOpen?: () => void; testId?: string }) {
  return (
    <div role="row" className={`book-row${shaded ? ' shaded' : ''}`} title={title} data-testid={testId}
      tabIndex={onOpen ? 0 : undefined} onClick={onOpen}
      onKeyDown={onOpen ? (e) => { if (e.key === 'Enter') onOpen(); } : undefined}
      style={{ display: 'grid', gridTemplateColumns: BOOK_COLUMNS, gap: 10, padding: '9px 14px', alignItems: 'center', fontSize: 12.5,
        borderBottom: '1px solid var(--divider)', cursor: onOpen ? 'pointer' : undefined,
        background: shaded ? 'var(--surface-sunken, rgba(0,0,0,0.04))' : undefined }}>
      {children}
    </div>
  );
}

/** A cell of a book row: from the third column on, amounts sit on the right. */
export function Cell({ children, right, mono }: { children?: ReactNode; right?: boolean; mono?: boolean }) {
  return <div role="cell" style={{ textAlign: right ? 'right' : 'left', fontFamily: mono ? 'var(--font-mono, monospace)' : undefined, minWidth: 0 }}>{children}</div>;
}

export function BookHeader({ columns }: { columns: readonly string[] }) {
  return (
    <div role="row" style={{ display: 'grid', gridTemplateColumns: BOOK_COLUMNS, gap: 10, padding: '8px 14px', fontSize: 11.5, fontWeight: 600,
      color: 'var(--text-secondary)', borderBottom: '1px solid var(--divider)' }}>
      {columns.map((c, i) => <div role="columnheader" key={i} style={{ textAlign: i >= 2 ? 'right' : 'left' }}>{c ? translate(c) : ''}</div>)}
    </div>
  );
}

export function AmountCell({ paise, bold }: { paise: number | null | undefined; bold?: boolean }) {
  const zero = !paise;
  return (
    <Cell right>
      <span style={{ fontWeight: bold ? 600 : undefined, color: zero ? 'var(--text-tertiary)' : undefined }}>{zero ? '—' : formatMoney(paise)}</span>
    </Cell>
  );
}

export function BookFigure({ label, value, note, gold }: { label: string; value: string; note: string; gold?: boolean }) {
  return (
    <div className="card" style={{ padding: '14px 16px', borderRadius: 12, minWidth: 0 }}>
      <div className="muted" style={{ fontSize: 11.5 }}>{translate(label)}</div>
      <div style={{ fontSize: 20, fontWeight: 700, color: gold ? 'var(--vq-accent)' : undefined }}>{value}</div>
      <div className="muted" style={{ fontSize: 11 }}>{translate(note)}</div>
    </div>
  );
}

/** Who or what a line is about: the party, else the narration, else the fallback. */
export function particulars(party: string | null | undefined, narration: string | null | undefined, fallback = '—'): string {
  return party?.trim() || narration?.trim() || fallback;
}

export function Statement({ load, title, onBack, backLabel }: { load: LoadState<LedgerBook>; title: string; onBack: () => void; backLabel: string }) {
  const l = load.data;
  return (
    <div className="book-statement">
      <div className="between" style={{ gap: 10, marginBottom: 10, flexWrap: 'wrap' }}>
        <div>
          <div style={{ fontSize: 15, fontWeight: 600 }}>{title}</div>
          {l?.from && <div className="muted" style={{ fontSize: 12 }}>{translateWith('{0} to {1}', dateText(l.from), dateText(l.to ?? l.from))}</div>}
        </div>
        <button type="button" className="btn" onClick={onBack}>{`← ${translate(backLabel)}`}</button>
      </div>
      <div role="table">
        <BookHeader columns={['Date', 'Particulars', 'Debit', 'Credit', 'Balance']} />
        {!l && load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : !l ? <SkeletonRows count={5} /> : (
          <>
            <BookRow shaded><Cell /><Cell>{translate('Opening balance')}</Cell><Cell /><Cell /><AmountCell paise={l.openingBalancePaise} bold /></BookRow>
            {!l.lines.length && <div className="muted" style={{ padding: '12px 14px', fontSize: 12.5 }}>{translate('Nothing posted in this period.')}</div>}
            {l.lines.map((line, i) => (
              <BookRow key={`${line.voucherId ?? ''}-${i}`} testId="statement-line">
                <Cell>{dateText(line.date)}</Cell>
                <Cell>
                  <div>{particulars(line.partyName, line.narration, line.voucherNumber || '—')}</div>
                  <div className="muted" style={{ fontSize: 11 }}>{line.voucherType.replace(/[-_]/g, ' ')}{line.voucherNumber ? ` · ${line.voucherNumber}` : ''}</div>
                </Cell>
                <AmountCell paise={line.debitPaise} />
                <AmountCell paise={line.creditPaise} />
                <AmountCell paise={line.runningBalancePaise} bold />
              </BookRow>
            ))}
            <BookRow shaded>
              <Cell /><Cell>{translate('Closing balance')}</Cell>
              <AmountCell paise={l.totals?.debitPaise} /><AmountCell paise={l.totals?.creditPaise} /><AmountCell paise={l.closingBalancePaise} bold />
            </BookRow>
          </>
        )}
      </div>
    </div>
  );
}
