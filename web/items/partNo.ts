// Auto-part numbers are matched loosely: case, punctuation and leading zeros do not count.
import type { AutoPart } from './product';

export function partNoKey(text: string | null | undefined): string {
  return String(text ?? '').toUpperCase().replace(/[^A-Z0-9]/g, '').replace(/^0+/, '');
}

export function partNumbersOf(part: AutoPart | null | undefined): string[] {
  if (!part) return [];
  return [part.partNo, part.oemNo, ...(part.otherNos ?? [])].filter((n): n is string => typeof n === 'string' && n.trim() !== '');
}

/** A scanned or typed code equals one of the part's numbers (a code of at least 3 characters). */
export function partNoEquals(code: string | null | undefined, part: AutoPart | null | undefined): boolean {
  const k = partNoKey(code);
  return k.length >= 3 && partNumbersOf(part).some((n) => partNoKey(n) === k);
}
