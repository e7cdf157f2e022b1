// The party lists' search, type and tag filters.
import {
  activeOf, byName, candidates, caseless, each, hayWithTyped, type Named, perList, type Prepared, rowsAt,
  searchKey, startsAll, type Text, typedText,
} from './search';

// ---- parties -----------------------------------------------------------------------------------

export type PartyType = 'CUSTOMER' | 'VENDOR' | 'BOTH' | string;

export interface PartyRow extends Named {
  id?: string;
  serverId?: string | null;
  type?: PartyType | null;
  phone?: Text;
  gstin?: Text;
  aliases?: Text | readonly string[];
  tags?: readonly string[] | null;
  isActive?: boolean | null;
}

/** Fields matched as typed (phone, HSN code): "" when there is none. */
interface PreparedParties<R> extends Prepared<R> { asTyped: string[]; type: Text[] }

/** A party's one search text (name, phone, GSTIN, aliases). */
export const partyHay = (r: PartyRow): string => hayWithTyped(r.phone, r.displayName, r.gstin, r.aliases);

/** A party's phone when it must be matched as typed (it holds cased letters); else "". */
export const partyAsTyped = (r: PartyRow): string => { const t = typedText(r.phone); return caseless(t) ? '' : t; };

/** Whether a party's search texts hold the search (`key` lower-cased, `plain` as typed; both trimmed). */
export const partyTextFits = (hayText: string, asTyped: string, key: string, plain: string): boolean =>
  !key || hayText.includes(key) || (asTyped !== '' && asTyped.includes(plain));

const preparedParties = perList(<R extends PartyRow>(rows: readonly R[]): PreparedParties<R> => {
  const sorted = byName(rows);
  return {
    rows: sorted,
    hay: sorted.map(partyHay),
    asTyped: sorted.map(partyAsTyped),
    active: activeOf(sorted),
    type: sorted.map((r) => r.type ?? null),
  };
});

export const typeFits = (rowType: Text, asked: Text): boolean => !asked || asked === 'BOTH' || rowType === asked || rowType === 'BOTH';

export function filterParties<R extends PartyRow>(rows: readonly R[] | undefined, search?: Text, type?: Text, tag?: Text): R[] | undefined {
  if (!rows) return undefined;
  const p = preparedParties(rows) as PreparedParties<R>;
  const key = searchKey(search);
  const plain = String(search ?? '').trim();
  const same = [type ?? null, tag ?? null];
  const probe = [key, plain];
  const from = candidates(p.last, same, probe, startsAll);
  const hits = each(p.rows.length, from, (i) => {
    if (!p.active[i] || !typeFits(p.type[i], type)) return false;
    if (tag && !(p.rows[i].tags ?? []).includes(tag)) return false;
    return partyTextFits(p.hay[i], p.asTyped[i], key, plain);
  });
  p.last = { same, hits, probe };
  return rowsAt(p.rows, hits);
}

/** Every tag of the parties of that type (or of type BOTH; all parties without a type), once each, in text order. */
export function partyTags(contacts: readonly PartyRow[] | undefined, type?: Text): string[] | undefined {
  if (!contacts) return undefined;
  const tags = new Set<string>();
  for (const c of contacts) if (typeFits(c.type, type)) for (const t of c.tags ?? []) tags.add(t);
  return [...tags].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}
