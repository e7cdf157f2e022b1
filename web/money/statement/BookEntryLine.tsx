// One entry of the shop's own books, as the statement panel lists it beside a bank line.
import { translate } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { entryAmount } from './reconcile';
import type { BookEntry } from './types';

/** Date · description · party · reference (the last two when given) · the amount in bold. */
export function BookEntryLine({ entry }: { entry: BookEntry }) {
  const parts = [dateText(entry.date), entry.description, entry.partyName, entry.reference]
    .filter((p): p is string => typeof p === 'string' && p.trim() !== '');
  return (
    <span className="book-entry-line" style={{ fontSize: 12.5, overflowWrap: 'anywhere' }}>
      {parts.join(' · ')}{' · '}<b>{entryAmount(entry)}</b>
      {entry.attributed === false && translate(' (no account yet — matching puts it on this one)')}
    </span>
  );
}
