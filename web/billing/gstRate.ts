// An item's GST rate on a given day: dated rate changes, exemption, value slabs and cess.
// Days are India-time "YYYY-MM-DD" texts, compared as text.
import { markText, translate, translateWith } from '../i18n/translate';
import { isoDateText, istDay, percentText } from '../shell/format';
import type { GstRateSlab } from './arithmetic';

export interface GstRateChange {
  from: string;
  rateBps: number;
  exempt: boolean;
}

export interface RatedItem {
  isGstExempt?: boolean | null;
  defaultGstRateBps?: number | null;
  defaultCessBps?: number | null;
  gstRateChanges?: readonly GstRateChange[] | null;
  gstRateSlabs?: readonly GstRateSlab[] | null;
  hsnCode?: string | null;
}

export const VALUE_SLAB_HSN_PREFIXES: readonly string[] = ['61', '62', '6301', '6302', '6303', '6304', '6307', '64'];
export const NO_GST_RATE = markText('No GST rate — set it on the item');
export const RATE_NEEDS_CONNECTION = markText("Connect once to read this item's GST rate");

export function effectiveGstRate(item: RatedItem, day: string): { rateBps: number | null; exempt: boolean } {
  const exemptNow = item.isGstExempt === true;
  let rate: number | null = exemptNow ? 0 : typeof item.defaultGstRateBps === 'number' ? item.defaultGstRateBps : null;
  let exempt = exemptNow;
  let latest = '';
  for (const c of item.gstRateChanges ?? []) {
    if (c.from <= day && c.from >= latest) {
      latest = c.from;
      rate = c.exempt ? 0 : c.rateBps;
      exempt = c.exempt === true;
    }
  }
  return { rateBps: rate, exempt };
}

export function nextRateChange(item: RatedItem, day: string): GstRateChange | null {
  let next: GstRateChange | null = null;
  for (const c of item.gstRateChanges ?? []) {
    if (c.from > day && (next === null || c.from < next.from)) next = c;
  }
  return next;
}

export function gstRateOf(item: RatedItem, day: string = istDay()): number | null {
  return effectiveGstRate(item, day).rateBps;
}

export function cessRateOf(item: RatedItem, day: string = istDay()): number {
  if (effectiveGstRate(item, day).exempt) return 0;
  return typeof item.defaultCessBps === 'number' ? item.defaultCessBps : 0;
}

export function lacksGstRate(item: RatedItem, day: string = istDay()): boolean {
  return gstRateOf(item, day) === null;
}

export function gstSlabsOf(item: RatedItem): GstRateSlab[] | null {
  if (item.isGstExempt === true || !item.gstRateSlabs) return null;
  return [...item.gstRateSlabs];
}

export function isValueSlabHsn(hsn: string | null | undefined): boolean {
  const digits = String(hsn ?? '').replace(/\D/g, '');
  return VALUE_SLAB_HSN_PREFIXES.some((p) => digits.startsWith(p));
}

/** Goods whose rate goes by the value of a piece and whose slabs were never set. */
export function needsRateSlabs(item: RatedItem): boolean {
  return item.isGstExempt !== true && (item.gstRateSlabs === undefined || item.gstRateSlabs === null) && isValueSlabHsn(item.hsnCode);
}

export function gstRateLabel(item: RatedItem, day: string = istDay()): string {
  const r = effectiveGstRate(item, day);
  if (r.exempt) return translate('Exempt');
  if (r.rateBps === null) return translate('No GST rate');
  return percentText(r.rateBps);
}

export function gstChangeLabel(item: RatedItem, day: string = istDay()): string | null {
  const next = nextRateChange(item, day);
  if (!next) return null;
  const nextText = next.exempt ? translate('Exempt') : percentText(next.rateBps);
  return translateWith('{0} now · {1} from {2}', gstRateLabel(item, day), nextText, isoDateText(next.from));
}
