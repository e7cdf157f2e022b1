// The factory desk's own checks and shapes: quantities, wastage percents, the recipe check, the
// material really used against the plan, the work order checks and the two reports as tables.
import { markText, translate, translateWith } from '../../i18n/translate';
import type { ReportTable } from '../../reports/reportTable';
import type { Picked } from './factoryBits';
import { qtyWithUnit } from './factoryBits';

const QTY = /^\d{1,10}(\.\d{1,3})?$/;
const PERCENT = /^(\d{1,3})(?:\.(\d{1,2}))?$/;

/** 1 to 10 digits, up to 3 decimals, and not zero. */
export function isQty(text: string | null | undefined): boolean {
  const t = String(text ?? '').trim();
  return QTY.test(t) && /[1-9]/.test(t);
}

/** A typed wastage percent as basis points: blank is 0; null when it does not read or is above 100. */
export function wastageBps(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  if (t === '') return 0;
  const m = PERCENT.exec(t);
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps <= 10_000 ? bps : null;
}

/** 250 as "2.5", 205 as "2.05", 1000 as "10". */
export function bpsText(bps: number): string {
  const whole = Math.floor(bps / 100);
  const frac = bps % 100;
  if (frac === 0) return String(whole);
  return `${whole}.${String(frac).padStart(2, '0').replace(/0$/, '')}`;
}

/** A quantity without the trailing zeros of its decimals, nor a point left bare: "10.000" is "10". */
export function plainQty(text: string | number | null | undefined): string {
  const t = String(text ?? '').trim();
  if (!t.includes('.')) return t;
  return t.replace(/0+$/, '').replace(/\.$/, '');
}

// ---- Recipes

export interface BomRow { item: Picked | null; quantity: string; wastage: string }
export interface BomLine { productId: string; name: string; quantity: string; unit?: string | null; wastageBps: number }
export interface Bom { id: string; productId: string; productName: string; outputQty: string; unit?: string | null; notes?: string | null; lines: BomLine[] }

export const blankBomRow = (): BomRow => ({ item: null, quantity: '', wastage: '' });

/** Why the recipe cannot be saved, or null. */
export function bomProblem(made: Picked | null, batch: string, rows: readonly BomRow[]): string | null {
  if (!made) return translate('Pick the item this recipe makes');
  if (!isQty(batch)) return translate('Say how much one batch makes (a number above zero)');
  const counted = rows.filter((r) => r.item || r.quantity.trim() !== '');
  if (counted.length === 0) return translate('Add at least one raw material');
  const seen = new Set<string>();
  for (const r of counted) {
    if (!r.item) return translate('Pick the material on every line');
    if (r.item.id === made.id) return translate('An item cannot be made from itself');
    if (seen.has(r.item.id)) return translate('A material is listed twice');
    seen.add(r.item.id);
    if (!isQty(r.quantity)) return translate('Give every material a quantity above zero');
    if (wastageBps(r.wastage) === null) return translate('Wastage is a percent from 0 to 100');
  }
  return null;
}

/** The body of a save; call after bomProblem gave none. */
export function bomPayload(made: Picked, batch: string, notes: string, rows: readonly BomRow[]): Record<string, unknown> {
  const body: Record<string, unknown> = {
    productId: made.id,
    outputQty: batch.trim(),
    lines: rows.filter((r) => r.item).map((r) => ({ productId: r.item!.id, quantity: r.quantity.trim(), wastageBps: wastageBps(r.wastage) ?? 0 })),
  };
  if (notes.trim()) body.notes = notes.trim();
  return body;
}

/** A saved recipe's rows for the change form. */
export function bomRowsOf(bom: Bom): BomRow[] {
  return bom.lines.map((l) => ({
    item: { id: l.productId, name: l.name },
    quantity: plainQty(l.quantity),
    wastage: l.wastageBps ? bpsText(l.wastageBps) : '',
  }));
}

/** "Besan 2.5 KGS (+2.5%) · Oil 1 KGS". */
export function bomLinesText(lines: readonly BomLine[]): string {
  return lines
    .map((l) => `${l.name} ${qtyWithUnit(plainQty(l.quantity), l.unit)}${l.wastageBps ? ` (+${bpsText(l.wastageBps)}%)` : ''}`)
    .join(' · ');
}

/** The first recipe of the list made of that item. */
export const recipeOf = (boms: readonly Bom[], productId: string | undefined | null): Bom | null =>
  (productId ? boms.find((b) => b.productId === productId) : undefined) ?? null;

// ---- Production

export interface PlanLine { kind: 'CONSUME' | 'WASTAGE'; productId: string; name: string; quantity: string; unit?: string | null }
export interface Plan { lines: PlanLine[]; shortages: Array<{ name: string; short: string; unit?: string | null }> }
export interface PlanRow { productId: string; name: string; unit?: string | null; use: string; wastage: string }
export type Typed = Record<string, { use?: string; wastage?: string }>;

/** One row per material used, with its planned wastage (0 when the plan has none). */
export function planRows(plan: Plan): PlanRow[] {
  return plan.lines.filter((l) => l.kind === 'CONSUME').map((l) => ({
    productId: l.productId, name: l.name, unit: l.unit, use: plainQty(l.quantity),
    wastage: plainQty(plan.lines.find((w) => w.kind === 'WASTAGE' && w.productId === l.productId)?.quantity ?? '0'),
  }));
}

/** "Besan 12 KGS (short by 4 KGS), Oil ..." */
export function shortText(plan: Plan): string {
  return plan.shortages.map((s) => translateWith('{0} (short by {1})', s.name, qtyWithUnit(s.short, s.unit))).join(', ');
}

export interface ActualLine { kind: 'CONSUME' | 'WASTAGE'; productId: string; quantity: string }

const same = (a: string, b: string) => plainQty(a) === plainQty(b);
const isZero = (t: string) => /^0*(\.0*)?$/.test(t);

/** What was really used and lost: null lines when nothing differs from the plan; a problem when a box does not read. */
export function actualLines(rows: readonly PlanRow[], typed: Typed): { lines: ActualLine[] | null; problem: string | null } {
  const lines: ActualLine[] = [];
  let differs = false;
  for (const r of rows) {
    const use = (typed[r.productId]?.use ?? r.use).trim();
    const wastage = (typed[r.productId]?.wastage ?? r.wastage).trim();
    for (const [kind, value, planned] of [['CONSUME', use, r.use], ['WASTAGE', wastage, r.wastage]] as const) {
      const blankOrZero = value === '' || isZero(value);
      if (!blankOrZero && !isQty(value)) {
        return { lines: null, problem: translate('Give every material and wastage a number up to 3 decimals, or clear the wastage box') };
      }
      if (!same(blankOrZero ? '0' : value, planned || '0')) differs = true;
      if (!blankOrZero) lines.push({ kind, productId: r.productId, quantity: value });
    }
  }
  return { lines: differs ? lines : null, problem: null };
}

export interface EntryForm {
  item: Picked | null; quantity: string; hasRecipe: boolean; scrapItem: Picked | null; scrapQty: string;
}

/** The checks of "Post production", in order, before the material lines. */
export function entryProblem(f: EntryForm): string | null {
  if (!f.item) return translate('Pick the item you made');
  if (!isQty(f.quantity)) return translate('Give the quantity made as a number above zero, up to 3 decimals');
  if (!f.hasRecipe) return translate('This item has no recipe yet. Add one in Recipes first.');
  if (f.scrapItem && !isQty(f.scrapQty)) return translate('Give the scrap quantity as a number above zero, up to 3 decimals');
  if (!f.scrapItem && f.scrapQty.trim() !== '') return translate('Pick the scrap item');
  return null;
}

export const ENTRY_KINDS: Record<string, string> = {
  CONSUME: markText('Material used'), WASTAGE: markText('Wastage'), OUTPUT: markText('Goods made'),
};
export const kindWord = (kind: string) => translate(ENTRY_KINDS[kind] ?? markText('Scrap'));

// ---- Work orders

export const ORDER_STATUS: Record<string, string> = { OPEN: markText('Open'), CLOSED: markText('Closed'), CANCELLED: markText('Cancelled') };
export const statusWord = (s: string) => translate(ORDER_STATUS[s] ?? s);

export function orderProblem(customer: Picked | null, item: Picked | null, quantity: string): string | null {
  if (!customer) return translate('Pick the customer');
  if (!item) return translate('Pick the item to make');
  if (!isQty(quantity)) return translate('Give the quantity as a number above zero, up to 3 decimals');
  return null;
}

const RUPEES = /^\d{1,9}(\.\d{1,2})?$/;

/** The amount in paise, or a problem: an amount above 0 first, then what it is for. */
export function costEntry(amount: string, description: string): { paise: number } | { problem: string } {
  const t = amount.trim();
  const paise = RUPEES.test(t) ? Number(t.split('.')[0]) * 100 + Number((t.split('.')[1] ?? '').padEnd(2, '0')) : 0;
  if (paise <= 0) return { problem: translate('Give the amount in rupees') };
  if (description.trim().length < 2) return { problem: translate('Say what the cost is for') };
  return { paise };
}

export function ewayProblem(text: string): string | null {
  const t = text.trim();
  return t !== '' && !/^\d{12}$/.test(t) ? translate('An e-way bill number has 12 digits') : null;
}

// ---- Reports

export interface ReportMaterial { name: string; unit?: string | null; used: string; standard?: string | null; difference?: string | null; differenceBps?: number | null; wastage: string }
export interface ReportItem { name: string; unit?: string | null; entries: number; made: string; materials: ReportMaterial[]; scrap: Array<{ name: string; quantity: string; unit?: string | null }> }
export interface FactoryReport { items: ReportItem[]; totalWastage: Array<{ name: string; quantity: string; unit?: string | null }> }

/** The cloud's difference, with the percent of its basis points in brackets when given. */
export function differenceText(m: Pick<ReportMaterial, 'difference' | 'differenceBps'>): string {
  if (!m.difference) return '—';
  return typeof m.differenceBps === 'number' ? `${m.difference} (${bpsText(Math.abs(m.differenceBps))}%)` : m.difference;
}

const qtys = (list: ReadonlyArray<{ name: string; quantity: string; unit?: string | null }>) =>
  list.map((s) => `${s.name} ${qtyWithUnit(s.quantity, s.unit)}`).join(', ');

/** One table per item made. */
export function itemTable(item: ReportItem): ReportTable {
  const table: ReportTable = {
    title: item.name,
    subtitle: translateWith('{0} entries, {1} made', item.entries, qtyWithUnit(item.made, item.unit)),
    columns: [{ label: translate('Material') }, { label: translate('Used') }, { label: translate('Recipe says') }, { label: translate('Difference') }, { label: translate('Wastage') }],
    rows: item.materials.map((m) => [m.name, qtyWithUnit(m.used, m.unit), m.standard ? qtyWithUnit(m.standard, m.unit) : '—', differenceText(m), qtyWithUnit(m.wastage, m.unit)]),
    status: 'management',
  };
  if (item.scrap.length > 0) table.note = `${translate('Scrap:')} ${qtys(item.scrap)}`;
  return table;
}

export const wastageLine = (report: FactoryReport) => qtys(report.totalWastage);

export interface OrdersReportRow { id: string; number: string; customerName: string; productName: string; unit?: string | null; ordered: string; made: string; dispatched: string; toSend: string; totalPaise: number; perUnitPaise?: number | null }
export interface OrdersReport { openCount: number; lateCount: number; totalCostPaise: number; items: OrdersReportRow[] }

export function ordersTable(report: OrdersReport, subtitle: string): ReportTable {
  return {
    title: translate('Work orders report'),
    subtitle,
    columns: [{ label: translate('Number') }, { label: translate('Customer') }, { label: translate('Item') }, { label: translate('Ordered') },
      { label: translate('Made') }, { label: translate('Sent') }, { label: translate('Still to send') }, { label: translate('Total cost'), money: true },
      { label: translate('Cost of one'), money: true }],
    rows: report.items.map((r) => [r.number, r.customerName, r.productName, qtyWithUnit(r.ordered, r.unit), qtyWithUnit(r.made, r.unit),
      qtyWithUnit(r.dispatched, r.unit), qtyWithUnit(r.toSend, r.unit), r.totalPaise, r.perUnitPaise ?? null]),
    status: 'management',
  };
}
