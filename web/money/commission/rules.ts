// Whom the commission desk works for, and how its fields read.
import { markText } from '../../i18n/translate';
import type { TradeProfile } from '../../trades/profileTypes';

export type CommissionPeople = {
  mason: boolean;
  /** The word for the person, in English (translated where shown). */
  word: string;
  /** The party tag that marks them. */
  tag: 'mason' | 'mechanic';
};

/** A trade whose bills name a mason pays masons and contractors; any other pays mechanics. */
export function commissionPeople(profile: Pick<TradeProfile, 'header'>): CommissionPeople {
  return profile.header.includes('masonContactId')
    ? { mason: true, word: markText('Mason / contractor'), tag: 'mason' }
    : { mason: false, word: markText('Mechanic'), tag: 'mechanic' };
}

/** The figure a pay dialog starts at: the due amount in rupees with two decimals, never below zero. */
export function dueAmountText(duePaise: number): string {
  const p = Math.max(0, Math.trunc(duePaise));
  return `${Math.floor(p / 100)}.${String(p % 100).padStart(2, '0')}`;
}
