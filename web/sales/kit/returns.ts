// Quantities taken back on a return: which typed quantities stand, whole pieces, and serial counts.
import { isQuantity, toQtyMillis } from '../../shell/format';

export interface ReturnPick { id: string; quantity: string }

/** Typed return quantities by line id: the ones that stand, and the lines whose text is not a quantity. */
export function returnPicks(lines: ReadonlyArray<{ id: string }>, typed: Readonly<Record<string, string | null | undefined>>):
  { picks: ReturnPick[]; bad: string[] } {
  const picks: ReturnPick[] = [];
  const bad: string[] = [];
  for (const line of lines) {
    const q = (typed[line.id] ?? '').trim();
    if (q === '') continue;
    if (isQuantity(q)) picks.push({ id: line.id, quantity: q });
    else bad.push(line.id);
  }
  return { picks, bad };
}

/** The quantity in pieces with the unit factor (1 when none), or null when that is not a whole number above zero. */
export function wholePieces(quantity: string | null | undefined, unitFactor?: string | null): number | null {
  const q = toQtyMillis(quantity);
  const f = unitFactor == null || unitFactor.trim() === '' ? 1000 : toQtyMillis(unitFactor);
  if (q === null || f === null) return null;
  const millis = Math.round((q * f) / 1000);
  return Number.isFinite(millis) && millis > 0 && millis % 1000 === 0 ? millis / 1000 : null;
}

export interface ReturnLine { id: string; productId?: string | null; unitFactor?: string | null }

/** The picks of serial-tracked items whose chosen serial numbers do not match their whole pieces. */
export function serialCountMismatches(picks: readonly ReturnPick[], lines: readonly ReturnLine[], serialItems: ReadonlySet<string>,
  chosen: Readonly<Record<string, readonly string[] | undefined>>): string[] {
  const byId = new Map(lines.map((l) => [l.id, l]));
  return picks.filter((p) => {
    const line = byId.get(p.id);
    if (!line?.productId || !serialItems.has(line.productId)) return false;
    return wholePieces(p.quantity, line.unitFactor) !== (chosen[p.id]?.length ?? 0);
  }).map((p) => p.id);
}
