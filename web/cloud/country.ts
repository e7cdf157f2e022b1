// Country profiles. One exists, India; the access token's `ctry` claim picks it.

export interface CountryProfile {
  code: string;
  name: string;
  money: { currency: string; symbol: string; minorUnits: number; locale: string };
  yearStartMonth: number;
  utcOffsetMinutes: number;
  timeZone: string;
  taxId: { name: string; length: number };
  itemCode: { name: string; minDigits: number; maxDigits: number };
  taxHeads: string;
  apiOrigin: string;
}

// The cloud's origin is a deployment setting; an empty origin leaves the base relative.
const CLOUD_ORIGIN: string = (import.meta.env?.VITE_API_ORIGIN as string | undefined) ?? '';

export const COUNTRY_PROFILES: Readonly<Record<string, CountryProfile>> = {
  IN: {
    code: 'IN',
    name: 'India',
    money: { currency: 'INR', symbol: '₹', minorUnits: 100, locale: 'en-IN' },
    yearStartMonth: 4,
    utcOffsetMinutes: 330,
    timeZone: 'Asia/Kolkata',
    taxId: { name: 'GSTIN', length: 15 },
    itemCode: { name: 'HSN/SAC', minDigits: 4, maxDigits: 8 },
    taxHeads: 'IN_GST',
    apiOrigin: CLOUD_ORIGIN,
  },
};

let current: CountryProfile = COUNTRY_PROFILES.IN;

export function currentCountry(): CountryProfile {
  return current;
}

/** Unknown or missing codes are ignored. */
export function setCountry(code: string | null | undefined): void {
  if (typeof code !== 'string') return;
  const p = COUNTRY_PROFILES[code.toUpperCase()];
  if (p) current = p;
}
