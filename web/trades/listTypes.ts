// Shapes of the choice lists a trade profile carries.
import { tri, type LangTriple } from './langTriple';

export type StockOutReason = readonly [code: string, text: LangTriple];
export type ChallanReason = readonly [code: string, text: LangTriple, note: LangTriple | null];

export interface ChargePreset {
  readonly label: LangTriple;
  readonly sac: string;
  /** A fixed GST rate for this charge, when it has one. */
  readonly rateBps?: number;
  /** Collected for someone else, outside the shop's own supply. */
  readonly pureAgent?: boolean;
}

export function texts(...list: string[]): readonly LangTriple[] {
  return list.map(tri);
}

export function charge(label: string, sac: string, rateBps?: number, pureAgent?: boolean): ChargePreset {
  return Object.freeze({
    label: tri(label), sac,
    ...(rateBps === undefined ? {} : { rateBps }),
    ...(pureAgent ? { pureAgent: true } : {}),
  });
}
