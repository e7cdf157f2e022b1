// The rows every statement is drawn with: a titled section of ledger lines closed by its total,
// and one figure row.
import type { ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { LineSection } from './api';

export const DANGER = 'var(--vq-danger)';

/** A money figure, in the danger colour below zero when asked. */
export function Amount({ paise, warnNegative = false }: { paise: number; warnNegative?: boolean }) {
  return <span className="fin-amount" style={warnNegative && paise < 0 ? { color: DANGER } : undefined}>{formatMoney(paise)}</span>;
}

export function FigureRow({ label, children, strong = false, testId }: { label: ReactNode; children: ReactNode; strong?: boolean; testId?: string }) {
  return (
    <div className={`fin-row${strong ? ' fin-strong' : ''}`} data-testid={testId}>
      <span className="fin-label">{label}</span>
      <span className="fin-value">{children}</span>
    </div>
  );
}

/** A section: its title in small capitals, each line with its code, and "Total …". */
export function LedgerSection({ title, section, testId }: { title: string; section: LineSection; testId: string }) {
  return (
    <section className="fin-section" data-testid={testId}>
      <h3 className="fin-section-title">{translate(title)}</h3>
      {section.lines.map((l) => (
        <div key={`${l.code}|${l.name}`} className="fin-row" data-testid="fin-line">
          <span className="fin-label">{l.name} <code className="fin-code">{l.code}</code></span>
          <span className={`fin-value${l.amountPaise === 0 ? ' fin-zero' : ''}`}>{formatMoney(l.amountPaise)}</span>
        </div>
      ))}
      <FigureRow label={translateWith('Total {0}', translate(title).toLowerCase())} strong testId={`${testId}-total`}>
        <Amount paise={section.totalPaise} />
      </FigureRow>
    </section>
  );
}
