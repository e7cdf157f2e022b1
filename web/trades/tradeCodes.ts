// The fifteen trades a shop can be set up as.
export const TRADES = [
  'kirana', 'retail', 'pharmacy', 'restaurant', 'garments', 'automobile', 'services', 'transport',
  'jewellery', 'contractor', 'mandi', 'clinic', 'manufacturing', 'realty', 'other',
] as const;

export type TradeCode = (typeof TRADES)[number];
