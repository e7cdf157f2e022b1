// The one rule for "is this party the walk-in?", shared by the counter's customer picker and the
// printed slip. It reads a party record or a bill's copy of one.
import { translate } from '../i18n/translate';

export interface WalkInParty {
  displayName?: unknown;
  name?: unknown;
  legalName?: unknown;
  tradeName?: unknown;
  gstin?: unknown;
}

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

// "walk", an optional blank or hyphen, "in", then optionally blanks and "customer"; any case.
export const WALK_IN_NAME = /^walk[\s-]?in(\s+customer)?$/i;

/** The name a party is known by: its display name, else its other names. */
export function walkInNameOf(p: WalkInParty): string {
  return text(p.displayName) || text(p.name) || text(p.legalName) || text(p.tradeName);
}

/** A walk-in is a party without a GSTIN whose name is a walk-in name; a walk-in with a GSTIN is a real buyer. */
export function isWalkIn(p: WalkInParty | null | undefined): boolean {
  if (!p || text(p.gstin) !== '') return false;
  return WALK_IN_NAME.test(walkInNameOf(p));
}

/** A party's name as a list shows it: the counter's walk-in party is named in the reader's language. */
export function partyNameShown(name: string): string {
  return WALK_IN_NAME.test(name.trim()) ? translate('Walk-in customer') : name;
}
