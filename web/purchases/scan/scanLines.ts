// What a scanned bill puts on the purchase form, as pure functions: the header and one line per
// scanned row, the notes under a row, the pack size as a buying unit, the new-item form's start,
// and the summary that holds the form against the printed total. The reader fills, the user saves.
import {
  compareRupees, openHeaderQuestions, packConversion, scanChecks, scanHeader, scanRows, type ReviewField, type ScanCheck,
  type ScanDraft, type ScanRow, REVIEW_LABELS,
} from '../../assistant/scan/draft';
import { hsnTyped, newPurchaseLine, paiseToRupeeInput, type PurchaseLineForm } from '../model/lineForm';
import type { UnitOption } from '../model/units';

export type ScanHeader = ReturnType<typeof scanHeader>;

/** A line-by-line scan as the form takes it: the header read, one line per row, and what the page shows beside them. */
export interface ScanPrefill {
  header: ScanHeader;
  lines: PurchaseLineForm[];
  questions: { supplier: boolean; billDate: boolean };
  printedTotalPaise: number | null;
  pages: number | null;
  draft: ScanDraft;
}

/** A scanned pack size as a buying unit ("BOX", 12); none when it does not read or is the base unit itself. */
export function scanBuyUnit(row: Pick<ScanRow, 'unit' | 'packQty' | 'packUnit'> | null | undefined): UnitOption | null {
  const c = row ? packConversion(row) : null;
  if (!c || c.factor === 1 || c.unit === c.baseUnit) return null;
  return { unit: c.unit, factor: String(c.factor) };
}

export function lineFromScanRow(row: ScanRow): PurchaseLineForm {
  const line = newPurchaseLine({
    description: row.description, hsnCode: hsnTyped(row.hsnCode), quantity: row.quantity, unitCost: row.unitCost, gstRate: row.gstRate,
    productId: row.productId ?? '', scanned: row, check: [...row.review], pack: row.packQty,
  });
  if (row.discountPaise) line.discountRs = paiseToRupeeInput(row.discountPaise);
  const unit = scanBuyUnit(row);
  if (unit) line.buyUnit = unit;
  return line;
}

export function scanPrefillOf(draft: ScanDraft): ScanPrefill {
  const total = draft.totals?.totalPaise;
  return {
    header: scanHeader(draft), lines: scanRows(draft).map(lineFromScanRow), questions: openHeaderQuestions(draft),
    printedTotalPaise: typeof total === 'number' && Number.isFinite(total) ? total : null,
    pages: typeof draft.pages === 'number' && Number.isFinite(draft.pages) ? draft.pages : null, draft,
  };
}

/** The units a line can be bought in, with the scanned pack unit added when the item lacks it. */
export function withScanUnit(units: readonly UnitOption[], line: Pick<PurchaseLineForm, 'scanned' | 'pack'>): UnitOption[] {
  const u = line.scanned ? scanBuyUnit({ ...line.scanned, packQty: line.pack ?? line.scanned.packQty }) : null;
  return u && !units.some((x) => x.unit === u.unit) ? [...units, u] : [...units];
}

export const checkFieldLabel = (key: string): string => REVIEW_LABELS[key as ReviewField] ?? key;

/** What the quick item form starts with for a scanned row that matched none of the shop's items. */
export function newItemPrefillFromScan(line: Pick<PurchaseLineForm, 'hsnCode' | 'unitCost' | 'scanned' | 'pack'>): {
  hsnCode?: string; unit?: string | null; purchasePricePaise?: number | null; unitRates?: Array<{ unit: string; factor: string; ratePaise: number }>;
} {
  const hsnCode = line.hsnCode.trim() || undefined;
  const row = line.scanned;
  const conv = row ? packConversion({ unit: row.unit, packQty: line.pack ?? row.packQty, packUnit: row.packUnit || (line.pack ? 'PCS' : '') }) : null;
  // The pack's selling rate is the user's to set: it starts at nothing.
  if (conv) return { hsnCode, unit: conv.baseUnit, unitRates: [{ unit: conv.unit, factor: String(conv.factor), ratePaise: 0 }] };
  const paise = rupeesToPaise(line.unitCost);
  return { hsnCode, unit: row?.unit ? row.unit.toUpperCase().slice(0, 10) : undefined, purchasePricePaise: paise };
}

function rupeesToPaise(t: string): number | null {
  const m = /^(\d{1,12})(?:\.(\d{1,2}))?$/.exec(t.trim());
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

/** A line still asks for a look: a box marked or a note of the reader's. */
export const lineNeedsCheck = (l: Pick<PurchaseLineForm, 'check' | 'scanned'>): boolean =>
  Boolean(l.check?.length) || Boolean(l.scanned?.notes.length);

export interface ScanSummary {
  rows: number;
  pages: number | null;
  printedPaise: number | null;
  /** The form's own total, only when every line has an estimate. */
  formPaise: number | null;
  same: boolean;
  differs: boolean;
  linesToCheck: number;
  checks: ScanCheck[];
}

/** The summary card's figures: the form against the printed total, the lines to check and the reader's checks. */
export function scanSummary(scan: ScanPrefill, lines: readonly Pick<PurchaseLineForm, 'check' | 'scanned'>[], formPaise: number | null): ScanSummary {
  const cmp = compareRupees(formPaise, scan.printedTotalPaise);
  return {
    rows: scan.lines.length, pages: scan.pages, printedPaise: scan.printedTotalPaise, formPaise, same: cmp === 'same', differs: cmp === 'differs',
    linesToCheck: lines.filter(lineNeedsCheck).length, checks: scanChecks(scan.draft, cmp === 'differs'),
  };
}

