// The rules of the job-work challans: the kinds of goods and their return limits, the words of the
// statuses and movements, the checks of a new challan and of a movement, and the ITC-04 half-years.
import { markText, translate, translateWith } from '../../i18n/translate';
import { parseRupees } from '../desk/amounts';
import { qtyThousandths } from '../factory/mfgJobs';

export type GoodsKind = 'INPUTS' | 'CAPITAL' | 'TOOLS';
export type Direction = 'OUT' | 'IN';
export type ChallanStatus = 'OPEN' | 'CLOSED' | 'CANCELLED';
export type MovementKind = 'RETURNED' | 'WASTE' | 'SOLD';
export type Itc04Period = 'H1' | 'H2' | 'YEAR';

export const GOODS_KINDS: readonly { value: GoodsKind; label: string }[] = [
  { value: 'INPUTS', label: markText('Inputs (1 year to return)') },
  { value: 'CAPITAL', label: markText('Capital goods (3 years)') },
  { value: 'TOOLS', label: markText('Moulds, dies, jigs and tools (no limit)') },
];
export const DIRECTIONS: readonly { value: Direction; label: string }[] = [
  { value: 'OUT', label: markText('Goods sent out for job work') },
  { value: 'IN', label: markText('Goods received to process') },
];
export const STATUS_WORDS: Readonly<Record<ChallanStatus, string>> = {
  OPEN: markText('Open'), CLOSED: markText('Closed'), CANCELLED: markText('Cancelled'),
};
export const MOVEMENTS: readonly { value: MovementKind; label: string; outOnly?: boolean }[] = [
  { value: 'RETURNED', label: markText('Came back') },
  { value: 'WASTE', label: markText('Lost in the process') },
  { value: 'SOLD', label: markText("Sold from the job worker's place"), outOnly: true },
];
export const ITC04_PERIODS: readonly { value: Itc04Period; label: string }[] = [
  { value: 'H1', label: markText('April to September') },
  { value: 'H2', label: markText('October to March') },
  { value: 'YEAR', label: markText('Whole year') },
];

export const kindLabel = (k: string | null | undefined): string => translate(GOODS_KINDS.find((g) => g.value === k)?.label ?? String(k ?? ''));
export const movementLabel = (k: string | null | undefined): string => translate(MOVEMENTS.find((m) => m.value === k)?.label ?? String(k ?? ''));
export const movementsFor = (direction: Direction) => MOVEMENTS.filter((m) => direction === 'OUT' || !m.outOnly);

/** Why a movement quantity cannot go against what is still with the worker, or null. */
export function jobWorkReturnProblem(left: string | number | null | undefined, typed: string): string | null {
  const want = qtyThousandths(typed);
  if (want === null) return translate('Give the quantity as a number above zero, up to 3 decimals');
  if (want > (qtyThousandths(left === null || left === undefined ? '' : String(left)) ?? 0)) return translate('More than is still with the job worker');
  return null;
}

/** The financial year of a day, "2026-27": from April it is the calendar year's, before April the year before's. */
export function fyOf(day: string): string {
  const year = Number(day.slice(0, 4));
  const start = Number(day.slice(5, 7)) >= 4 ? year : year - 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}

/** The years the ITC-04 screen offers (this one and the one before), and the half the day is in. */
export function itc04Periods(today: string): { fys: string[]; fy: string; half: 'H1' | 'H2' } {
  const fy = fyOf(today);
  const start = Number(fy.slice(0, 4));
  const before = `${start - 1}-${String(start % 100).padStart(2, '0')}`;
  const month = Number(today.slice(5, 7));
  return { fys: [fy, before], fy, half: month >= 4 && month <= 9 ? 'H1' : 'H2' };
}

export const challanFileName = (number: string): string => `${number.replace(/\//g, '-')}.pdf`;
export const itc04FileName = (fy: string, period: string): string => `ITC-04-${fy}-${period}.csv`;

export interface StatusShown { text: string; tone: 'overdue' | 'soon' | 'plain' }
/** The status of a challan as the list and its page say it. */
export function statusShown(c: { status: string; overdue?: boolean | null; dueSoon?: boolean | null; daysLeft?: number | null }): StatusShown {
  if (c.status !== 'OPEN') return { text: translate(STATUS_WORDS[c.status as ChallanStatus] ?? c.status), tone: 'plain' };
  if (c.overdue) return { text: translate('Not back in time'), tone: 'overdue' };
  if (c.dueSoon) return { text: translateWith('Due in {0} days', c.daysLeft ?? 0), tone: 'soon' };
  return { text: translate('Open'), tone: 'plain' };
}

export interface GoodsRow { item: { id: string; name: string } | null; description: string; hsn: string; unit: string; quantity: string; value: string }
export interface ChallanForm {
  direction: Direction; party: { id: string; name: string } | null; goodsKind: GoodsKind; process: string; sentOn: string;
  vehicleNo: string; ewayBillNumber: string; notes: string; declaredPlace: boolean; rows: GoodsRow[];
}
export const blankRow = (): GoodsRow => ({ item: null, description: '', hsn: '', unit: 'NOS', quantity: '', value: '' });

const counts = (r: GoodsRow) => !!(r.description.trim() || r.item || r.quantity.trim());

/** The first check a new challan fails, in the order the clerk fixes them, or null. */
export function challanProblem(f: ChallanForm): string | null {
  if (!f.party) return (f.direction === 'OUT' ? translate('Pick the job worker') : translate('Pick the owner of the goods'));
  const rows = f.rows.filter(counts);
  if (rows.length === 0) return translate('Add the goods');
  for (const r of rows) {
    if (qtyThousandths(r.quantity) === null) return translate('Give the quantity as a number above zero, up to 3 decimals');
    if (r.value.trim() && parseRupees(r.value) === null) return translate('Give the value in rupees');
    const described = r.description.trim() || (f.direction === 'OUT' ? r.item?.name ?? '' : '');
    if (described.trim().length < 2) return translate('Describe the goods');
  }
  if (f.ewayBillNumber.trim() && !/^\d{12}$/.test(f.ewayBillNumber.trim())) return translate('An e-way bill number has 12 digits');
  return null;
}

/** The body of a new challan; call after challanProblem says none. */
export function challanPayload(f: ChallanForm): Record<string, unknown> {
  const out = f.direction === 'OUT';
  const body: Record<string, unknown> = {
    direction: f.direction, contactId: f.party?.id, goodsKind: f.goodsKind, sentOn: f.sentOn,
    vehicleNo: f.vehicleNo.trim(), ewayBillNumber: f.ewayBillNumber.trim(), declaredPlace: out && f.declaredPlace,
    lines: f.rows.filter(counts).map((r) => {
      const line: Record<string, unknown> = {
        description: (r.description.trim() || (out ? r.item?.name ?? '' : '')).trim(),
        unit: r.unit.trim() || 'NOS', quantity: r.quantity.trim(), valuePaise: r.value.trim() ? parseRupees(r.value) ?? 0 : 0,
      };
      if (out && r.item) line.productId = r.item.id;
      if (r.hsn.trim()) line.hsn = r.hsn.trim();
      return line;
    }),
  };
  if (f.process.trim()) body.process = f.process.trim();
  if (f.notes.trim()) body.notes = f.notes.trim();
  return body;
}
