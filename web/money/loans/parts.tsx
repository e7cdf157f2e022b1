// Pieces the loan desk's forms and cards share: the paying-account choice, the cash note, and a
// loaded block with its skeleton, slow banner and errors.
import type { ReactNode } from 'react';
import { cashLoanWarning } from '../../billing/warnings';
import { translate } from '../../i18n/translate';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import type { LoadState } from '../../shell/state/useLoad';
import type { BankAccount } from '../banking/types';

/** "Not linked" or one of the active accounts, of any kind. */
export function PayingAccountSelect({ accounts, value, onChange, id, ...rest }: {
  accounts: readonly BankAccount[]; value: string; onChange: (id: string) => void; id?: string; 'aria-invalid'?: boolean;
}) {
  return (
    <select id={id} value={value} onChange={(e) => onChange(e.target.value)} {...rest}>
      <option value="">{translate('Not linked')}</option>
      {accounts.filter((a) => a.isActive).map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
    </select>
  );
}

export function CashNote() {
  return <div className="notice loan-cash" role="note">{cashLoanWarning()}</div>;
}

/** Data first: a failed reload shows its error above what was loaded before. */
export function LoadBlock<T>({ load, rows, children }: { load: LoadState<T>; rows: number; children: (data: T) => ReactNode }) {
  const has = load.data !== null && load.data !== undefined;
  return (
    <>
      {load.slow && <SlowBanner />}
      {has && load.error && <div className="error" role="alert">{load.error}</div>}
      {has ? children(load.data as T) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={rows} />}
    </>
  );
}
