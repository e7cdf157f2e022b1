// The part-used pack of a medicine in stock: 25 tablets in strips of 10 leave one strip opened
// with 5 of 10 tablets. The item list shows it beside the stock of a medicine trade.
import { markText } from '../../i18n/translate';

export const OPENED_TEXT = markText('Opened {0}: {1} of {2} {3} left');

const millis = (t: unknown): number | null => {
  const m = /^(\d{1,9})(?:\.(\d{1,3}))?$/.exec(String(t ?? '').trim());
  return m ? Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')) : null;
};
const millionths = (t: unknown): number | null => {
  const m = /^(\d{1,9})(?:\.(\d{1,6}))?$/.exec(String(t ?? '').trim());
  return m ? Number(m[1]) * 1e6 + Number((m[2] ?? '').padEnd(6, '0')) : null;
};
const text = (m: number): string => (m % 1000 === 0 ? String(m / 1000) : (m / 1000).toFixed(3).replace(/0+$/, ''));

export interface OpenedStrip { pack: string; left: string; size: string; unit: string }

/** The opened pack of the stock on hand, or null when every pack is sealed or there is none. */
export function openedPack(onHand: unknown, unit: string | null | undefined, rates: readonly { unit: string; factor: string | number }[] | null | undefined): OpenedStrip | null {
  const have = millis(onHand);
  if (have === null || have <= 0) return null;
  const base = String(unit ?? '').toUpperCase();
  const packs = (rates ?? []).map((r) => ({ unit: String(r.unit).toUpperCase(), f: millionths(r.factor) }))
    .filter((r): r is { unit: string; f: number } => r.unit !== base && r.f !== null && r.f > 1e6);
  if (!packs.length) return null;
  const pack = packs.find((r) => r.unit === 'STRIP') ?? packs.reduce((a, b) => (b.f > a.f ? b : a));
  const factor = pack.f / 1000; // in thousandths
  if (have < factor) return null;
  const sealed = Math.floor(have / factor);
  const left = Math.round(have - sealed * factor);
  if (left === 0) return null;
  return { pack: pack.unit.toLowerCase(), left: text(left), size: text(Math.round(factor)), unit: String(unit ?? '') };
}

export function openedStripText(onHand: unknown, unit: string | null | undefined, rates: readonly { unit: string; factor: string | number }[] | null | undefined,
  say: (t: string, ...v: unknown[]) => string): string | null {
  const o = openedPack(onHand, unit, rates);
  return o ? say(OPENED_TEXT, o.pack, o.left, o.size, o.unit) : null;
}
