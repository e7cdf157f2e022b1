// Document numbers from a numbering format: {SERIES}, {FY}, {FYSHORT}, {YYYY}, {YY}, {N}, {N:n}.
import { fyLabelOf, type Moment } from './day';

export const DEFAULT_SERIES = 'INV';
/** A rendered number holds only letters, digits, "/" and "-", and is not empty. */
export const DOC_NUMBER_CHARS = /^[A-Za-z0-9/-]+$/;
export const OFFLINE_DEVICE_SERIES: readonly string[] = ['MOB', 'DESK', 'POS'];

export function renderNumber(format: string, fyLabel: string, number: number, series: string = DEFAULT_SERIES): string {
  const n = String(number);
  return format.replace(/\{([^}]+)\}/g, (whole, name: string) => {
    const pad = /^N:([1-9])$/.exec(name);
    if (pad) return n.padStart(Number(pad[1]), '0');
    switch (name) {
      case 'SERIES': return series;
      case 'FY': return fyLabel;
      case 'FYSHORT': return fyLabel.slice(2);
      case 'YYYY': return fyLabel.slice(0, 4);
      case 'YY': return fyLabel.slice(2, 4);
      case 'N': return n;
      default: return whole;
    }
  });
}

export function numberPreview(format: string, number: number, series: string = DEFAULT_SERIES, at: Moment = Date.now()): string {
  return renderNumber(format, fyLabelOf(at), number, series);
}

export function isDocNumber(text: string): boolean {
  return DOC_NUMBER_CHARS.test(text);
}

/** A device's offline series: MOB, DESK, POS, or an invoice series followed by M, D or P and digits. */
export function isOfflineSeries(series: string | null | undefined, invoiceSeries: readonly string[]): boolean {
  const s = String(series ?? '');
  if (OFFLINE_DEVICE_SERIES.includes(s)) return true;
  return invoiceSeries.some((base) => base !== '' && s.startsWith(base) && /^[MDP]\d+$/.test(s.slice(base.length)));
}

/** The cloud's numbering series without the devices' offline ones. */
export function withoutOfflineSeries<T extends { series?: string | null; prefix?: string | null }>(
  list: readonly T[],
  nextInvoiceSeries: string | null | undefined,
): T[] {
  const bases = [nextInvoiceSeries?.trim() || DEFAULT_SERIES, DEFAULT_SERIES];
  return list.filter((s) => !isOfflineSeries(s.series ?? s.prefix ?? '', bases));
}
