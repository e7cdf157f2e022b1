// Advice for the clerk from a short built-in list: known interactions between two medicines of a
// bill, the same salt (or two pain-killers of one kind) given twice, and a noted allergy. It never
// blocks a bill; the pharmacist decides.
import { markText } from '../../i18n/translate';

export interface DrugWarning {
  kind: 'interaction' | 'duplicate' | 'allergy';
  level: 'high' | 'medium';
  /** The two medicines, or the medicine and the allergy word. */
  items: [string, string];
  effect: string;
}

export const NSAID_WORDS = ['ibuprofen', 'diclofenac', 'naproxen', 'ketorolac', 'aceclofenac', 'etoricoxib', 'piroxicam', 'mefenamic',
  'nimesulide', 'indomethacin', 'aspirin'];
const ACE_ARB_WORDS = ['enalapril', 'ramipril', 'lisinopril', 'perindopril', 'losartan', 'telmisartan', 'olmesartan', 'valsartan', 'irbesartan',
  'candesartan'];

export const EFFECTS = {
  bleeding: markText('raise the risk of bleeding'),
  pressure: markText('drop the blood pressure dangerously'),
  blood: markText('harm the blood cells'),
  lithium: markText('raise lithium to a toxic level'),
  muscle: markText('cause serious muscle damage'),
  second: markText('raise the toxicity of the second medicine'),
  serotonin: markText('cause serotonin syndrome or fits'),
  potassium: markText('raise the potassium in the blood'),
  clopidogrel: markText('weaken the effect of clopidogrel'),
  digoxin: markText('raise digoxin to a toxic level'),
  apart: markText('be absorbed poorly, so give them 2 hours apart'),
  sameSalt: markText('give the same salt twice'),
  painKillers: markText('give two pain-killers of the same kind'),
  allergy: markText('be an allergy for this patient'),
} as const;

interface Rule { a: readonly string[]; b: readonly string[]; level: DrugWarning['level']; effect: string }

export const INTERACTION_RULES: readonly Rule[] = [
  { a: ['warfarin', 'acenocoumarol'], b: NSAID_WORDS, level: 'high', effect: EFFECTS.bleeding },
  { a: ['sildenafil', 'tadalafil', 'vardenafil'], b: ['isosorbide', 'nitroglycerin', 'glyceryl trinitrate', 'nitroglycerine', 'nicorandil'], level: 'high', effect: EFFECTS.pressure },
  { a: ['methotrexate'], b: ['trimethoprim', 'cotrimoxazole', 'sulfamethoxazole', 'sulphamethoxazole'], level: 'high', effect: EFFECTS.blood },
  { a: ['lithium'], b: [...NSAID_WORDS, ...ACE_ARB_WORDS], level: 'high', effect: EFFECTS.lithium },
  { a: ['simvastatin', 'lovastatin'], b: ['clarithromycin', 'itraconazole', 'ketoconazole'], level: 'high', effect: EFFECTS.muscle },
  { a: ['allopurinol'], b: ['azathioprine', 'mercaptopurine'], level: 'high', effect: EFFECTS.second },
  { a: ['tramadol'], b: ['fluoxetine', 'sertraline', 'paroxetine', 'escitalopram', 'citalopram', 'fluvoxamine'], level: 'medium', effect: EFFECTS.serotonin },
  { a: ACE_ARB_WORDS, b: ['spironolactone', 'eplerenone', 'amiloride', 'potassium chloride'], level: 'medium', effect: EFFECTS.potassium },
  { a: ['clopidogrel'], b: ['omeprazole', 'esomeprazole'], level: 'medium', effect: EFFECTS.clopidogrel },
  { a: ['digoxin'], b: ['amiodarone', 'verapamil', 'clarithromycin'], level: 'medium', effect: EFFECTS.digoxin },
  { a: ['ciprofloxacin', 'levofloxacin', 'ofloxacin', 'norfloxacin', 'doxycycline', 'tetracycline', 'minocycline'],
    b: ['ferrous', 'iron', 'calcium', 'magnesium', 'aluminium', 'aluminum', 'zinc'], level: 'medium', effect: EFFECTS.apart },
];

export const ALLERGY_CLASSES: Readonly<Record<string, readonly string[]>> = {
  penicillin: ['penicillin', 'amoxicillin', 'amoxycillin', 'ampicillin', 'cloxacillin', 'flucloxacillin', 'piperacillin'],
  sulfa: ['sulfa', 'sulpha', 'sulfamethoxazole', 'sulphamethoxazole', 'cotrimoxazole', 'sulfasalazine'],
  nsaid: NSAID_WORDS,
  aspirin: ['aspirin'],
};

const STRENGTH = /\d+(?:\.\d+)?\s*(?:mcg|µg|mg|gm|g|ml|iu|%|w\/v|w\/w|units|unit)(?![a-z])/g;
const FORM_WORDS = /\b(?:tablets?|tabs?|capsules?|caps?|syrup|injection|ip|bp|usp|sr|er|xl|cr|forte|plus)\b/g;

/** The salt names of a composition text, as "paracetamol 500 mg + caffeine 30 mg" gives paracetamol and caffeine. */
export function saltsOf(composition: string | null | undefined): string[] {
  const text = String(composition ?? '').toLowerCase();
  return text.split(/[+,;/&]|\band\b|\bwith\b/)
    .map((part) => part.replace(STRENGTH, ' ').replace(FORM_WORDS, ' ').replace(/[()[\]{}]/g, ' ').replace(/[\d.]/g, ' ')
      .replace(/\s+/g, ' ').trim())
    .filter((s) => s.length >= 3);
}

const has = (salts: readonly string[], words: readonly string[]) => salts.some((s) => words.some((w) => s.includes(w)));

function allergyWords(allergy: string | null | undefined): string[] {
  return String(allergy ?? '').toLowerCase().split(/[,;/\n\r]|\band\b/).map((p) => p.trim()).filter((p) => p.length >= 3);
}

/** The warnings of a bill's medicines and the customer's noted allergy, high ones first. */
export function drugWarnings(lines: readonly { name: string; salt?: string | null }[], allergy?: string | null): DrugWarning[] {
  const meds = lines.map((l) => ({ name: l.name, salts: saltsOf(l.salt) })).filter((m) => m.name.trim() && m.salts.length > 0);
  const out: DrugWarning[] = [];
  for (let i = 0; i < meds.length; i++) {
    for (let j = i + 1; j < meds.length; j++) {
      const x = meds[i];
      const y = meds[j];
      for (const r of INTERACTION_RULES) {
        if ((has(x.salts, r.a) && has(y.salts, r.b)) || (has(y.salts, r.a) && has(x.salts, r.b))) {
          out.push({ kind: 'interaction', level: r.level, items: [x.name, y.name], effect: r.effect });
        }
      }
      if (x.salts.some((s) => y.salts.includes(s))) out.push({ kind: 'duplicate', level: 'medium', items: [x.name, y.name], effect: EFFECTS.sameSalt });
      else if (has(x.salts, NSAID_WORDS) && has(y.salts, NSAID_WORDS)) out.push({ kind: 'duplicate', level: 'medium', items: [x.name, y.name], effect: EFFECTS.painKillers });
    }
  }
  for (const part of allergyWords(allergy)) {
    const words = ALLERGY_CLASSES[part] ?? [part];
    for (const m of meds) {
      if (has(m.salts, words) || m.name.toLowerCase().includes(part)) out.push({ kind: 'allergy', level: 'high', items: [m.name, part], effect: EFFECTS.allergy });
    }
  }
  const kept: DrugWarning[] = [];
  for (const w of out) {
    const same = kept.some((k) => k.kind === w.kind && k.effect === w.effect
      && ((k.items[0] === w.items[0] && k.items[1] === w.items[1]) || (k.items[0] === w.items[1] && k.items[1] === w.items[0])));
    if (!same) kept.push(w);
  }
  return [...kept.filter((w) => w.level === 'high'), ...kept.filter((w) => w.level === 'medium')];
}

export const ALLERGY_TEXT = markText('Allergy noted for this patient: {1}. {0} may not suit them. Ask the pharmacist before you sell it.');
export const DUPLICATE_TEXT = markText('{0} and {1} may {2}. Check before you sell both.');
export const INTERACTION_TEXT = markText('{0} with {1} can {2}. Ask the pharmacist before you sell both.');
export const ADVICE_TEXT = markText('Advice only, from a short built-in list. It is not a full drug database: the pharmacist decides.');

export function drugWarningText(w: DrugWarning, translate: (text: string, ...values: unknown[]) => string): string {
  const effect = translate(w.effect);
  const text = w.kind === 'allergy' ? ALLERGY_TEXT : w.kind === 'duplicate' ? DUPLICATE_TEXT : INTERACTION_TEXT;
  return translate(text, w.items[0], w.items[1], effect);
}

/** Allergy warnings alone, for screens that show them apart. */
export function allergyWarnings(lines: readonly { name: string; salt?: string | null }[], allergy: string | null | undefined): DrugWarning[] {
  return drugWarnings(lines, allergy).filter((w) => w.kind === 'allergy');
}
export const allergyWarningText = drugWarningText;
