// A part's numbers, and whether a scanned or typed code is one of them (matched as partNoKey says).
import type { AutoPart } from './product';
import { partNoKey } from '../cloud/keys/codeKeys';

export function partNumbersOf(part: AutoPart | null | undefined): string[] {
  if (!part) return [];
  return [part.partNo, part.oemNo, ...(part.otherNos ?? [])].filter((n): n is string => typeof n === 'string' && n.trim() !== '');
}

/** A scanned or typed code equals one of the part's numbers (a code of at least 3 characters). */
export function partNoEquals(code: string | null | undefined, part: AutoPart | null | undefined): boolean {
  const k = partNoKey(code);
  return k.length >= 3 && partNumbersOf(part).some((n) => partNoKey(n) === k);
}
