// What the editor does to its lines, as pure functions: an item picked, a code scanned, a box
// edited (which clears the scan's mark on it), a service purchase named, a jeweller's weight typed.
import { addOneToQty, type Gs1Code } from '../../items/codes';
import { fillFromPick, itemPurchaseDefaults, newPurchaseLine, type PurchaseLineForm } from '../model/lineForm';
import { jewelLineCost } from '../model/jewel';
import type { PurchaseCatalogItem } from '../model/work';
import { scanBuyUnit } from '../scan/scanLines';

/** The scan's check key of each box. */
const CHECK_KEY: Partial<Record<keyof PurchaseLineForm, string>> = {
  description: 'description', hsnCode: 'hsnCode', quantity: 'quantity', unitCost: 'unitCost', gstRate: 'gstRate',
  discountPct: 'discount', discountRs: 'discount', pack: 'packQty',
};

function unchecked(check: string[] | undefined, ...keys: string[]): string[] | undefined {
  if (!check) return check;
  const rest = check.filter((k) => !keys.includes(k));
  return rest.length === check.length ? check : rest;
}

/** A box typed into: its mark from the scan goes (the unit cost takes the discount's with it). */
export function editLine(line: PurchaseLineForm, patch: Partial<PurchaseLineForm>): PurchaseLineForm {
  const keys = Object.keys(patch).map((k) => CHECK_KEY[k as keyof PurchaseLineForm]).filter((k): k is string => Boolean(k));
  if ('unitCost' in patch) keys.push('discount');
  const next = { ...line, ...patch };
  if (keys.length) next.check = unchecked(line.check, ...keys);
  // A scanned pack size typed again: the pack unit bought in follows it.
  if ('pack' in patch && line.scanned && (line.buyUnit === undefined || line.buyUnit?.unit === line.scanned.unit.toUpperCase().slice(0, 10))) {
    next.buyUnit = scanBuyUnit({ ...line.scanned, packQty: patch.pack ?? '' }) ?? undefined;
  }
  // A jeweller's weight, rate or making prices the unit.
  if ('tradeFields' in patch) {
    const cost = jewelLineCost(patch.tradeFields);
    if (cost !== null) next.unitCost = cost;
  }
  return next;
}

/** The unit a line is bought in until the user picks one: a scanned row's pack unit, else the base. */
const defaultBuyUnit = (line: PurchaseLineForm) => (line.scanned ? scanBuyUnit({ ...line.scanned, packQty: line.pack ?? '' }) ?? undefined : undefined);

/** An item put on a line: the unit back to its default, HSN and cost filled where the user typed none, and the brand's discount. */
export function pickItem(line: PurchaseLineForm, id: string, item: PurchaseCatalogItem, brandDiscount = ''): PurchaseLineForm {
  const fill = fillFromPick(line, itemPurchaseDefaults(item));
  const next: PurchaseLineForm = { ...line, ...fill.changes, productId: id, itemName: item.name, buyUnit: defaultBuyUnit(line), filled: fill.filled,
    check: unchecked(line.check, 'item') };
  if (brandDiscount && !line.discountPct?.trim() && !line.discountRs?.trim()) next.discountPct = brandDiscount;
  return next;
}

/** Unlinks the item; what was typed stays. */
export const unlinkItem = (line: PurchaseLineForm): PurchaseLineForm => ({ ...line, productId: '', itemName: '', buyUnit: defaultBuyUnit(line), serials: undefined });

const isEmptyLine = (l: PurchaseLineForm) => !l.productId && !l.description.trim();

/**
 * A scanned code of an item: one more on the line of the same item and batch (or with no batch
 * typed), else the first empty line, else a new line. The batch and, unless lot-only, the expiry
 * come from a GS1 code. Hands back the lines and the key of the line it went on.
 */
export function addByCode(lines: readonly PurchaseLineForm[], id: string, item: PurchaseCatalogItem, gs1: Gs1Code | null, brandDiscount = '',
  lotOnly = false): { lines: PurchaseLineForm[]; key: number } {
  const batch = item.tracksBatches && gs1?.batch ? gs1.batch : '';
  const expiry = item.tracksBatches && !lotOnly && gs1?.expiry ? gs1.expiry.slice(0, 10) : '';
  const same = lines.find((l) => l.productId === id && (!batch || !l.batchNo.trim() || l.batchNo.trim() === batch));
  if (same) {
    const bumped: PurchaseLineForm = { ...same, quantity: addOneToQty(same.quantity) };
    if (batch && !same.batchNo.trim()) { bumped.batchNo = batch; if (expiry && !same.batchExpDate) bumped.batchExpDate = expiry; }
    return { lines: lines.map((l) => (l.key === same.key ? bumped : l)), key: same.key };
  }
  const target = lines.find(isEmptyLine);
  const base = target ?? newPurchaseLine();
  const filled = pickItem({ ...base, quantity: '1' }, id, item, brandDiscount);
  if (batch) filled.batchNo = batch;
  if (expiry) filled.batchExpDate = expiry;
  return { lines: target ? lines.map((l) => (l.key === target.key ? filled : l)) : [...lines, filled], key: filled.key };
}

/** A service purchase named by its button: the first line with no item and no description takes it, else a new line. */
export function describeService(lines: readonly PurchaseLineForm[], label: string): PurchaseLineForm[] {
  const target = lines.find(isEmptyLine);
  if (target) return lines.map((l) => (l.key === target.key ? editLine(l, { description: label }) : l));
  return [...lines, newPurchaseLine({ description: label })];
}

/** One line per chosen variant, in the place of the line the sheet was opened from. */
export function variantLines(lines: readonly PurchaseLineForm[], key: number,
  picked: ReadonlyArray<{ id: string; item: PurchaseCatalogItem; qty: string }>): PurchaseLineForm[] {
  const at = lines.findIndex((l) => l.key === key);
  if (at < 0) return [...lines];
  const from = lines[at];
  const made = picked.map((v) => newPurchaseLine({
    productId: v.id, itemName: v.item.name, hsnCode: (v.item.hsnCode ?? '').replace(/\D/g, '').slice(0, 8) || from.hsnCode,
    quantity: v.qty, unitCost: from.unitCost, gstRate: from.gstRate,
  }));
  return [...lines.slice(0, at), ...made, ...lines.slice(at + 1)];
}
