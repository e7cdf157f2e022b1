// The column mapping of a statement file: where it starts, the two shapes of money columns, the
// typed header row and the gaps that keep the import off. Pure, so it is tested without a screen.
import { markText, translate, translateWith } from '../../i18n/translate';
import type { StatementDateFormat, StatementMapping, StatementPreview } from './types';

/** Two columns, Withdrawal and Deposit; or one Amount column with an optional Dr / Cr column. */
export type MoneyShape = 'split' | 'single';

export const DATE_FORMATS: ReadonlyArray<readonly [StatementDateFormat, string]> = [
  ['DMY', markText('Day / Month / Year')],
  ['MDY', markText('Month / Day / Year')],
  ['YMD', markText('Year / Month / Day')],
];

export function emptyMapping(headerRow: number): StatementMapping {
  return {
    headerRow, date: -1, narration: -1, debit: null, credit: null, amount: null, drCr: null,
    reference: null, balance: null, dateFormat: 'DMY',
  };
}

/** The shape the mapping's money columns are in: one amount column makes it single. */
export function shapeOf(mapping: StatementMapping): MoneyShape {
  return mapping.amount !== null && mapping.amount !== undefined ? 'single' : 'split';
}

/** Leaves only the columns of the chosen shape; the other fields stay as they are. */
export function withShape(mapping: StatementMapping, shape: MoneyShape): StatementMapping {
  return shape === 'single' ? { ...mapping, debit: null, credit: null } : { ...mapping, amount: null, drCr: null };
}

const columnOrNull = (v: unknown): number | null => (typeof v === 'number' && Number.isInteger(v) && v >= 0 ? v : null);
const columnOrNone = (v: unknown): number => columnOrNull(v) ?? -1;

/**
 * The mapping the editor starts with: the server's (saved or detected) when it sent one, else
 * nothing chosen on the header row it found. Held to its own shape, so no stray column is sent.
 */
export function startingMapping(preview: StatementPreview): { mapping: StatementMapping; shape: MoneyShape } {
  const found = Math.max(0, Math.floor(Number(preview.headerRow) || 0));
  const m = preview.mapping;
  if (!m) return { mapping: emptyMapping(found), shape: 'split' };
  const format = DATE_FORMATS.some(([f]) => f === m.dateFormat) ? m.dateFormat : 'DMY';
  const mapping: StatementMapping = {
    headerRow: columnOrNull(m.headerRow) ?? found,
    date: columnOrNone(m.date),
    narration: columnOrNone(m.narration),
    debit: columnOrNull(m.debit),
    credit: columnOrNull(m.credit),
    amount: columnOrNull(m.amount),
    drCr: columnOrNull(m.drCr),
    reference: columnOrNull(m.reference),
    balance: columnOrNull(m.balance),
    dateFormat: format,
  };
  const shape = shapeOf(mapping);
  return { mapping: withShape(mapping, shape), shape };
}

/** A typed row number n is row max(0, floor(n) - 1); an empty, zero or unreadable entry counts as 1. */
export function headerRowFrom(typed: string): number {
  const n = Number(typed.trim());
  if (typed.trim() === '' || !Number.isFinite(n) || n === 0) return 0;
  return Math.max(0, Math.floor(n) - 1);
}

/** The first gap of the mapping, or null when it can be imported. */
export function mappingGap(mapping: StatementMapping, shape: MoneyShape): string | null {
  if (mapping.date < 0) return translate('Pick the Date column.');
  if (mapping.narration < 0) return translate('Pick the Narration column.');
  const money = shape === 'single' ? mapping.amount !== null : mapping.debit !== null || mapping.credit !== null;
  if (!money) return translate('Pick the Withdrawal / Deposit columns, or the one Amount column.');
  return null;
}

/** Each column by its position, an empty title shown as "Column n" (1-based). */
export function columnLabels(headers: readonly string[]): string[] {
  return headers.map((h, i) => (String(h ?? '').trim() === '' ? translateWith('Column {0}', i + 1) : String(h)));
}

/** Where the starting mapping came from, then the rows and the file. */
export function sourceNotice(preview: StatementPreview): string {
  let from: string;
  if (preview.mappingSource === 'saved') from = translate('Saved for this account');
  else if (preview.mappingSource === 'detected') {
    const bank = (preview.detectedBank ?? '').trim();
    from = translateWith('Detected: {0}', bank || translate('bank format'));
  } else from = translate('Pick which column holds what.');
  return `${from} · ${translateWith('{0} rows in {1}', preview.rowCount, preview.fileName)}`;
}
