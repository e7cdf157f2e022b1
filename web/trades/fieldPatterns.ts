// The patterns trade field texts are checked against, named by a letter in the field tables.
export const FIELD_PATTERNS = {
  /** Indian vehicle registration, BH series, or a new vehicle still without one. */
  A: /^([A-Z]{2}\s?\d{1,2}\s?[A-Z]{0,3}\s?\d{1,4}|\d{2}\s?BH\s?\d{4}\s?[A-Z]{1,2}|NEW|APPLIED FOR|[A-Z]{2}\s?\d{1,2}\s?\(?APPLIED FOR\)?)$/,
  /** PAN. */
  B: /^[A-Z]{5}\d{4}[A-Z]$/,
  C: /^\d{4}$/,
  /** IMEI. */
  D: /^\d{15}$/,
  E: /^\d{1,8}(\.\d{1,2})?$/,
  /** Eye power, signed. */
  F: /^[+-]?\d{1,2}(\.\d{1,2})?$/,
  /** Purity such as 22K or 925. */
  G: /^[A-Z0-9.]{1,10}$/,
  /** Grams to the milligram. */
  H: /^\d{1,5}(\.\d{1,3})?$/,
  I: /^\d{1,3}(\.\d{1,2})?$/,
  /** A positive area: zero is refused. */
  J: /^(?!0+(\.0+)?$)\d{1,7}(\.\d{1,2})?$/,
  K: /^\d{1,2}(\.\d{1,2})?$/,
  L: /^\d{1,9}(\.\d{1,2})?$/,
  /** HUID of the hallmark. */
  M: /^[A-Z0-9]{6}$/,
  N: /^[A-Z0-9][A-Z0-9 ./-]{0,29}$/,
  /** ISBN-10 or ISBN-13, with optional hyphens or spaces. */
  O: /^(?:\d[- ]?){9}[\dX]$|^(?:\d[- ]?){12}\d$/,
  P: /^\d{1,4}(\.\d{1,2})?$/,
  Q: /^\d{1,5}(\.\d{1,2})?$/,
  R: /^\d{1,7}(\.\d{1,2})?$/,
  /** Mobile number with an optional +. */
  S: /^\+?\d{10,13}$/,
} as const satisfies Record<string, RegExp>;

export type PatternName = keyof typeof FIELD_PATTERNS;

/** The Luhn check of a digit string (an IMEI). */
export function luhnOk(digits: string): boolean {
  if (!/^\d+$/.test(digits)) return false;
  let sum = 0;
  for (let i = 0; i < digits.length; i++) {
    let n = digits.charCodeAt(digits.length - 1 - i) - 48;
    if (i % 2 === 1) { n *= 2; if (n > 9) n -= 9; }
    sum += n;
  }
  return sum % 10 === 0;
}
