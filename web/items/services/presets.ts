// The services a trade is offered ready-made, and which of them a shop already has.
import { markText, translate } from '../../i18n/translate';

export interface ServicePreset { name: string; sacCode: string; rateBps?: number; matches: ReadonlyArray<string | RegExp> }

export const TAILORING_SERVICES: readonly ServicePreset[] = [
  { name: markText("Stitching to measure (customer's cloth)"), sacCode: '998822', rateBps: 500,
    matches: ['stitch', 'tailoring', 'स्टिचिंग', 'सिलाई', 'સ્ટિચિંગ', 'સિલાઈ'] },
  { name: markText('Alteration / repair of a garment'), sacCode: '998723', rateBps: 1800,
    matches: ['alteration', 'repair', 'ऑल्टरेशन', 'मरम्मत', 'ઑલ્ટરેશન', 'ઓલ્ટરેશન', 'સમારકામ'] },
];

export const COPY_SHOP_SERVICES: readonly ServicePreset[] = [
  { name: markText('Photocopy (per page)'), sacCode: '9983', matches: ['photocop', 'xerox', 'zerox', 'फोटोकॉपी', 'ज़ेरॉक्स', 'ફોટોકોપી', 'ઝેરોક્સ'] },
  { name: markText('Print-out (per page)'), sacCode: '9983', matches: [/print.out/i, 'printing', 'प्रिंट', 'પ્રિન્ટ'] },
  { name: markText('Lamination'), sacCode: '9983', matches: ['lamina', 'लैमिने', 'લેમિને'] },
  { name: markText('Spiral binding'), sacCode: '9983', matches: ['bind', 'बाइंड', 'બાઇન્ડ'] },
];

export const presetMatches = (p: ServicePreset, name: string): boolean => {
  const n = name.toLowerCase();
  return p.matches.some((m) => (typeof m === 'string' ? n.includes(m.toLowerCase()) : m.test(name)));
};

/** The services already kept that match a preset, and the presets no service matches yet. */
export function presetSplit<S extends { name: string }>(services: readonly S[], presets: readonly ServicePreset[]): { saved: S[]; offer: ServicePreset[] } {
  return {
    saved: services.filter((s) => presets.some((p) => presetMatches(p, s.name))),
    offer: presets.filter((p) => !services.some((s) => presetMatches(p, s.name))),
  };
}

export const tailoringSplit = <S extends { name: string }>(services: readonly S[]) => presetSplit(services, TAILORING_SERVICES);

/** The SAC of the preset whose translated name is the start name. */
export function presetSac(startName: string): string {
  return [...TAILORING_SERVICES, ...COPY_SHOP_SERVICES].find((p) => translate(p.name) === startName)?.sacCode ?? '';
}

export const isSac = (t: string) => /^(\d{4}|\d{6})$/.test(t);
