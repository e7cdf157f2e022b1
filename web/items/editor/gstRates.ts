// The GST slabs, the listed nil-rated goods and the small rate helpers the item editor shares.
import { markText } from '../../i18n/translate';

export interface GstRateOption {
  variant: string;
  label: string;
  rateBps: number | null;
  exempt: boolean;
  explain?: string;
  keywords?: string[];
}

export const GST_RATE_SLABS: readonly number[] = [0, 25, 150, 300, 500, 1800, 4000];

export const LISTED_VARIANTS = ['lifesaving', 'blood_nil', 'contraceptive_nil'] as const;

// Annexure I of Notification 10/2025, in its order; drug names are not translated.
export const LIFESAVING_DRUGS: readonly string[] = [
  'Gene Therapy', 'Agalsidase Beta', 'Imiglucerase', 'Eptacog alfa activated recombinant coagulation factor VIIa',
  'Onasemnogene abeparvovec', 'Asciminib', 'Mepolizumab', 'Pegylated Liposomal Irinotecan', 'Daratumumab',
  'Daratumumab subcutaneous', 'Teclistamab', 'Amivantamab', 'Alectinib', 'Risdiplam', 'Obinutuzumab', 'Polatuzumab vedotin',
  'Entrectinib', 'Atezolizumab', 'Spesolimab', 'Velaglucerase Alpha', 'Agalsidase Alfa', 'Rurioctocog Alpha Pegol',
  'Idursulphatase', 'Alglucosidase Alfa', 'Laronidase', 'Olipudase Alfa', 'Tepotinib', 'Avelumab', 'Emicizumab',
  'Belumosudil', 'Miglustat', 'Velmanase Alfa', 'Alirocumab', 'Evolocumab', 'Cystamine Bitartrate', 'CI-Inhibitor injection',
  'Inclisiran',
];

export const LISTED_NIL_GOODS: Readonly<Record<(typeof LISTED_VARIANTS)[number], readonly string[]>> = {
  lifesaving: LIFESAVING_DRUGS,
  blood_nil: [markText('Human blood and its components (whole blood, plasma, red cells, platelets)')],
  contraceptive_nil: [markText('Contraceptive (oral or emergency pill, chemical contraceptive, device)')],
};

export const isAllowedRate = (bps: number): boolean => GST_RATE_SLABS.includes(bps);

export function ratesWithOwn(bps: number | null | undefined): number[] {
  const out = [...GST_RATE_SLABS];
  if (typeof bps === 'number' && !out.includes(bps)) out.push(bps);
  return out.sort((a, b) => a - b);
}

/** The shape a SAC code must have: exactly 4 or 6 digits. */
export const isCodeShape = (text: string): boolean => /^(\d{4}|\d{6})$/.test(text.trim());

const norm = (s: string) => s.toLowerCase().replace(/[^a-z0-9]+/g, '');

/** The listed drug an item's name names: the longest whose letters the name holds. */
export function guessListedDrug(itemName: string): string | null {
  const n = norm(itemName);
  if (n.length < 4) return null;
  let best: string | null = null;
  for (const d of LIFESAVING_DRUGS) if (n.includes(norm(d)) && (!best || norm(d).length > norm(best).length)) best = d;
  return best;
}

/** The answer an item's name points at, only when exactly one answer's keywords match. */
export function guessAnswerFromName(options: readonly GstRateOption[], name: string): GstRateOption | null {
  const low = name.toLowerCase();
  const matches = options.filter((o) => (o.keywords ?? []).some((k) => {
    const kw = k.trim().toLowerCase();
    if (!kw) return false;
    if (kw.length > 3) return low.includes(kw);
    const esc = kw.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    return new RegExp(`(^|[^a-z0-9])${esc}([^a-z0-9]|$)`).test(low);
  }));
  return matches.length === 1 ? matches[0]! : null;
}

/** An answer's rate in words: "Nil" when exempt, else the percent. */
export function optionRateText(o: Pick<GstRateOption, 'exempt' | 'rateBps'>, nil: string): string {
  return o.exempt ? nil : typeof o.rateBps === 'number' ? `${o.rateBps / 100}%` : '—';
}
