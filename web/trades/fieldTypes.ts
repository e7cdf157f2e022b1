// The trade field definition record and the builder that turns a table row into it.
import { tri, type LangTriple } from './langTriple';
import { FIELD_PATTERNS, type PatternName } from './fieldPatterns';
import { FIELD_OPTIONS, type OptionListName } from './fieldOptions';

export const FIELD_LEVELS = ['header', 'line', 'item', 'party', 'enrolment', 'purchaseHeader', 'purchaseLine'] as const;
export type FieldLevel = (typeof FIELD_LEVELS)[number];

export type FieldType = 'text' | 'upper' | 'int' | 'date' | 'bool' | 'select' | 'contact' | 'items' | 'list';

export type FieldGroup =
  | 'vehicle' | 'kyc' | 'patient' | 'agent' | 'restaurant' | 'emi' | 'exchange' | 'rx' | 'oldGold' | 'quote'
  | 'vehicleLine' | 'jewel';

export type FieldDocKind = 'invoice' | 'quotation' | 'estimate' | 'proforma' | 'salesOrder' | 'creditNote' | 'challan';

export interface TradeFieldDef {
  readonly key: string;
  readonly level: FieldLevel;
  readonly type: FieldType;
  readonly label: LangTriple;
  readonly max?: number;
  readonly min?: number;
  readonly pattern?: RegExp;
  readonly patternName?: PatternName;
  readonly strict?: boolean;
  readonly hint?: LangTriple;
  readonly group?: FieldGroup;
  readonly print?: boolean;
  /** Header and line fields: the documents the field may appear on; absent means invoice only. */
  readonly docs?: readonly FieldDocKind[];
  readonly options?: readonly (readonly [value: string, label: LangTriple])[];
  readonly party?: 'customer' | 'supplier';
  /** "column:<name>" or "tag:<name>": kept on the record itself, never inside tradeFields. */
  readonly store?: string;
  readonly readOnly?: boolean;
  readonly hidden?: boolean;
  readonly more?: boolean;
  readonly tag?: 'mechanic' | 'mason';
  readonly luhn?: boolean;
}

/** A row of a field table as written: English texts, a pattern letter and an option list name. */
export interface FieldRow extends Omit<TradeFieldDef, 'level' | 'label' | 'hint' | 'pattern' | 'patternName' | 'options'> {
  readonly label: string;
  readonly hint?: string;
  readonly pattern?: PatternName;
  readonly options?: OptionListName;
}

const ABBR = {
  inv: 'invoice', quo: 'quotation', est: 'estimate', pro: 'proforma', so: 'salesOrder', cn: 'creditNote', ch: 'challan',
} as const satisfies Record<string, FieldDocKind>;

/** Document kinds by their short names, as the field tables write them. */
export function d(...abbr: (keyof typeof ABBR)[]): readonly FieldDocKind[] {
  return abbr.map((a) => ABBR[a]);
}

export function defineFields(level: FieldLevel, rows: readonly FieldRow[]): readonly TradeFieldDef[] {
  return rows.map((r) => {
    const { label, hint, pattern, options, ...rest } = r;
    const def: TradeFieldDef = {
      ...rest,
      level,
      label: tri(label),
      ...(hint ? { hint: tri(hint) } : {}),
      ...(pattern ? { pattern: FIELD_PATTERNS[pattern], patternName: pattern } : {}),
      ...(options ? { options: FIELD_OPTIONS[options].map(([v, l]) => [v, tri(l)] as const) } : {}),
    };
    return Object.freeze(def);
  });
}
