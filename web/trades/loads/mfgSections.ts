// What the tile and chemical sections of a factory share on their truck loads: the packings of each
// kind of load, a fresh goods row, the check of a row, and commission percentages as basis points.
import { markText, translate, translateWith } from '../../i18n/translate';
import { qtyThousandths } from '../factory/mfgJobs';
import type { Picked } from '../factory/factoryBits';

export type LoadKind = 'TILES' | 'CHEMICALS';
export type PackKind = 'CARTON' | 'PALLET' | 'DRUM' | 'BAG' | 'BOX';

export const LOAD_KINDS: Readonly<Record<LoadKind, { title: string; form: string }>> = {
  TILES: { title: markText('Tile loads'), form: markText('New tile load') },
  CHEMICALS: { title: markText('Chemical loads'), form: markText('New chemical load') },
};

/** The packings of each kind of load, the first being a new row's. */
export const PACK_KINDS: Readonly<Record<LoadKind, readonly { value: PackKind; label: string }[]>> = {
  TILES: [{ value: 'CARTON', label: markText('Cartons') }, { value: 'PALLET', label: markText('Pallets') }],
  CHEMICALS: [{ value: 'DRUM', label: markText('Drums') }, { value: 'BAG', label: markText('Bags') }, { value: 'BOX', label: markText('Boxes') }],
};

/** A goods row as typed: every figure still text. */
export interface LoadLineDraft {
  item: Picked | null;
  unit: string;
  quantity: string;
  rate: string;
  shade: string;
  calibre: string;
  grade: string;
  batchNo: string;
  packKind: PackKind;
  packCount: string;
  palletCount: string;
  packSize: string;
}

export function newLoadLine(kind: LoadKind): LoadLineDraft {
  return { item: null, unit: '', quantity: '', rate: '', shade: '', calibre: '', grade: '', batchNo: '', packKind: PACK_KINDS[kind][0].value, packCount: '', palletCount: '', packSize: '' };
}

/** A row counts once it has an item or a quantity. */
export const lineCounts = (l: LoadLineDraft): boolean => !!l.item || l.quantity.trim() !== '';

const COUNT = /^\d{1,9}$/;

/** Why row n (from 1) cannot be saved, as "Line n: ..."; null when it can. */
export function loadLineProblem(line: LoadLineDraft, kind: LoadKind, n: number, rupees: (text: string) => number | null): string | null {
  const problem = (() => {
    if (!line.item) return translate('pick the item from your item list');
    if (qtyThousandths(line.quantity) === null) return `${translate('Quantity')}: ${translate('a number above zero, up to 3 decimals')}`;
    if (line.rate.trim() && rupees(line.rate.trim()) === null) return translate('type the rate in rupees, like 450 or 450.50');
    const count = line.packCount.trim();
    if (count && (!COUNT.test(count) || Number(count) < 1)) return translate('the pack count is a whole number above 0');
    const pallets = line.palletCount.trim();
    if (pallets && !COUNT.test(pallets)) return translate('pallets is a whole number');
    if (pallets && kind === 'CHEMICALS') return translate('chemicals are counted in drums, bags or boxes');
    return null;
  })();
  return problem === null ? null : translateWith('Line {0}: {1}', n, problem);
}

/** A percent of 1 to 3 digits and up to 2 decimals, as basis points; null when not one or above 100. */
export function percentToBps(text: string): number | null {
  const m = /^(\d{1,3})(?:\.(\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps <= 10_000 ? bps : null;
}

/** Basis points as a percent: 150 is "1.5", 1205 is "12.05", 1000 is "10". */
export function bpsText(bps: number): string {
  const whole = Math.trunc(bps / 100);
  const rest = Math.abs(bps % 100);
  if (rest === 0) return String(whole);
  return `${whole}.${String(rest).padStart(2, '0').replace(/0$/, '')}`;
}
