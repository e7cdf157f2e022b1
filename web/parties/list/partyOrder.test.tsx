import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { filterParties, partyTags, type PartyRow } from '../../cloud/filters/listFilters';
import { all, applyServerRows, get, normalise, putRows, resetLocalDbForTests, setMeta, type LocalRow } from '../../cloud/localdb';
import { resetSessionForTests } from '../../cloud/session';
import {
  changedKeys, customerCount, customerHead, firstCustomers, headOfRows, matchesInSlices, firstMatches, forgetPartyOrderForTests, partyOrderAfter, partyOrderInSlices, partyOrderOf,
  useCustomerMatches, useCustomerOrder,
} from './partyOrder';
import { partyKeyOf } from '../../cloud/keys/partyKey';

const WORDS = ['Shree', 'ganesh', 'Mahalaxmi', 'patel', 'Shah', 'Traders', 'Ärzte', 'Caterers', 'stores', 'Medical'];

// Rows in key order, as the store answers them: mixed case, numbers (9 before 10), names that need
// the collator, equal names, suppliers, inactive parties, a phone with letters, tags.
function rows(count: number, over: (i: number) => Partial<LocalRow> = () => ({})): LocalRow[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `ct_${String(i).padStart(5, '0')}`, serverId: null, _sync: 'synced', _error: null, updatedAt: '2026-12-01T00:00:00Z',
    displayName: i % 13 === 0 ? 'Same Name' : `${WORDS[i % 10]} ${WORDS[(i * 7 + 3) % 10]} ${i % 97}`,
    type: i % 5 === 0 ? 'VENDOR' : i % 7 === 0 ? 'BOTH' : 'CUSTOMER',
    isActive: i % 11 !== 0,
    phone: i % 17 === 0 ? `98250X${i}` : `98${String(10000000 + i)}`,
    gstin: i % 19 === 0 ? `24ABCDE${i}F1Z5` : null,
    tags: i % 23 === 0 ? ['wholesale'] : i % 29 === 0 ? ['hotel', 'credit'] : [],
    ...over(i),
  } as LocalRow));
}

const ids = (list: ReadonlyArray<{ id?: string }>) => list.map((r) => r.id);
const filtered = (list: LocalRow[], search: string, tag?: string) => filterParties(list as unknown as PartyRow[], search, 'CUSTOMER', tag) ?? [];
const SEARCHES: Array<[string, string | undefined]> = [['', undefined], ['ganesh', undefined], ['  SHAH 4', undefined], ['9810000', undefined],
  ['98250X', undefined], ['98250x', undefined], ['24abcde', undefined], ['', 'wholesale'], ['traders', 'hotel'], ['nobody', undefined]];

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  forgetPartyOrderForTests();
});
afterEach(() => cleanup());

describe('the first page read through the store\'s name order', () => {
  // Names that differ only in case, names with no name at all, and names the collator must place.
  const odd = (i: number): Partial<LocalRow> => (i % 31 === 0 ? { displayName: undefined, name: undefined }
    : i % 37 === 0 ? { displayName: '' } : i % 3 === 0 ? { displayName: `${WORDS[i % 10].toUpperCase()} ${i % 7}` }
      : i % 3 === 1 ? { displayName: `${WORDS[i % 10].toLowerCase()} ${i % 7}` } : {});

  it.each([
    ['a mixed shop', 600, odd, 20],
    ['a page longer than the plain names', 40, odd, 100],
    ['only names the collator places', 30, () => ({ displayName: 'Ärzte Öl' }), 20],
  ])('answers what the whole order answers for %s, with the count', async (_label, n, over, limit) => {
    const list = rows(n, over as (i: number) => Partial<LocalRow>);
    await applyServerRows('contacts', list.map((r) => normalise(r)));
    const want = filtered(list, '');
    const head = await customerHead(limit);
    expect(ids(head!.rows)).toEqual(ids(want.slice(0, limit)));
    expect(ids(head!.rows)).toEqual(ids(firstMatches(partyOrderOf(list), '', null, limit).rows));
    expect(await customerCount()).toBe(want.length);
    // The rows as read keep the same keys: the page and count come from them alike.
    const kept = headOfRows(await all('contacts'), limit);
    expect(ids(kept!.rows)).toEqual(ids(head!.rows));
    expect(kept!.count).toBe(want.length);
  }, 20_000);

  it('leaves the page to the whole order when too many names are out of the plain order', async () => {
    await applyServerRows('contacts', rows(2101, () => ({ displayName: 'Ärzte', type: 'CUSTOMER', isActive: true })).map((r) => normalise(r)));
    expect(await customerHead(20)).toBeNull();
    expect(headOfRows(await all('contacts'), 20)).toBeNull();
  }, 20_000);

  it('leaves the page to the whole order while rows kept before the order still lack their key', async () => {
    await applyServerRows('contacts', rows(30).map((r) => normalise(r)));
    await setMeta('party_keys_owed', true);
    expect(await customerHead(20)).toBeNull();
    expect(await customerCount()).toBeNull();
    await setMeta('party_keys_owed', false);
    expect(await customerHead(20)).not.toBeNull();
    expect(await customerCount()).toBe(filtered(await all('contacts'), '').length);
    // Rows in hand read before they had their key answer as the keyed ones do.
    const read = await all('contacts');
    const unkeyed = read.map(({ _partyKey: _gone, ...r }) => r as LocalRow);
    expect(ids(headOfRows(unkeyed, 20)!.rows)).toEqual(ids(filtered(read, '').slice(0, 20)));
    expect(headOfRows(unkeyed, 20)!.count).toBe(filtered(read, '').length);
  }, 20_000);
});

describe('the kept customers in order', () => {
  it.each(SEARCHES)('finds what the party filter finds for %j (tag %s): first rows, count, in slices too', async (search, tag) => {
    const list = rows(3000);
    const want = filtered(list, search, tag);
    const order = partyOrderOf(list);
    const first = firstMatches(order, search, tag ?? null, 20);
    expect(ids(first.rows)).toEqual(ids(want.slice(0, 20)));
    // Few enough parties to look at are all counted; past that the walk stops at the page's end.
    expect(first.count).toBe(want.length);
    expect(firstMatches(order, search, tag ?? null, 20, null, 1000).count).toBe(want.length <= 20 ? want.length : null);
    const all = await matchesInSlices(order, search, tag ?? null, { due: () => true, pause: async () => {} }, () => false);
    expect(ids([...all!.at].map((i) => order.entries[i].row))).toEqual(ids(want));
    // A walk that counted every match knows where each stands, as the one in slices does.
    expect([...first.hits!.at]).toEqual([...all!.at]);
  });

  it('typing on looks only at the last matches; a shorter text or another tag looks at every party again', async () => {
    const list = rows(2000);
    const order = partyOrderOf(list);
    const now = { due: () => false, pause: async () => {} };
    let last = null as Awaited<ReturnType<typeof matchesInSlices>>;
    for (const [text, tag] of [['s', null], ['sh', null], ['sha', null], ['sh', null], ['sh', 'wholesale'], ['sha', 'wholesale'], ['98', null], ['981', null]] as const) {
      const want = filtered(list, text, tag ?? undefined);
      expect(ids(firstMatches(order, text, tag, 20, last).rows)).toEqual(ids(want.slice(0, 20)));
      last = await matchesInSlices(order, text, tag, now, () => false, last);
      expect(last!.at.length).toBe(want.length);
    }
    // Typed on, only the last matches are looked at, so a big shop's count can come with the rows.
    const sha = await matchesInSlices(order, 'sha', null, now, () => false);
    expect(filtered(list, 'shah').length).toBeGreaterThan(5);
    expect(firstMatches(order, 'shah', null, 5, sha, sha!.at.length).count).toBe(filtered(list, 'shah').length);
    expect(firstMatches(order, 'shah', null, 5, null, sha!.at.length).count).toBeNull();
    // Hits of another order are never used.
    expect(firstMatches(partyOrderOf(list), 'shah', null, 20, last).rows.length).toBe(Math.min(20, filtered(list, 'shah').length));
  });

  it('built in slices, gives the same order and tags as one sort; a newer build makes it give up', async () => {
    const list = rows(2600);
    let pauses = 0;
    const slicer = { due: () => true, pause: async () => { pauses += 1; } };
    const sliced = await partyOrderInSlices(list, slicer, () => false);
    expect(ids(sliced!.entries.map((e) => e.row))).toEqual(ids(partyOrderOf(list).entries.map((e) => e.row)));
    expect(sliced!.tags).toEqual(partyTags(list as unknown as PartyRow[], 'CUSTOMER'));
    expect(pauses).toBeGreaterThan(5);
    expect(await partyOrderInSlices(list, slicer, () => true)).toBeNull();
  });

  it('after some rows change, moves only those and answers what a new order would', () => {
    const before = rows(800);
    const order = partyOrderOf(before);
    const changed: Record<string, Partial<LocalRow> | null> = {
      ct_00003: { displayName: 'Aaa First Now' }, ct_00010: { type: 'VENDOR' }, ct_00020: { isActive: false }, ct_00040: null,
      ct_00090: { displayName: 'Same Name' }, ct_00100: { tags: ['new-tag'] },
    };
    const after = before.flatMap((r) => (r.id in changed ? (changed[r.id] ? [{ ...r, ...changed[r.id], updatedAt: '2026-12-02T00:00:00Z' }] : []) : [r]));
    after.push({ ...before[1], id: 'ct_99999', displayName: 'shree ganesh 9' });
    // A new read of the store brings copies of the unchanged rows: those are not changes.
    const reread = after.map((r) => ({ ...r }));
    expect(changedKeys(before, reread)).toEqual([...Object.keys(changed), 'ct_99999']);
    const moved = partyOrderAfter(order, reread, changedKeys(before, reread));
    const fresh = partyOrderOf(reread);
    expect(ids(moved.entries.map((e) => e.row))).toEqual(ids(fresh.entries.map((e) => e.row)));
    expect(moved.tags).toEqual(fresh.tags);
    expect(moved.source).toBe(reread);
    expect(firstMatches(moved, '', null, 1).rows[0].displayName).toBe('Aaa First Now');
  });

  it('a pulled copy that stands and matches as before keeps its place, so the last matches still serve; any other change does not', async () => {
    const before = rows(800);
    const order = partyOrderOf(before);
    const now = { due: () => false, pause: async () => {} };
    const hits = await matchesInSlices(order, 'ganesh', null, now, () => false);
    const pulled = new Set(['ct_00001', 'ct_00002', 'ct_00023']);
    const after = before.map((r) => (pulled.has(r.id) ? { ...r, tags: [...(r.tags as string[])], outstandingPaise: 500, updatedAt: '2026-12-02T00:00:00Z' } : r));
    const same = partyOrderAfter(order, after, [...pulled]);
    expect(same.places).toBe(order.places);
    expect(same.tags).toBe(order.tags);
    const shown = firstMatches(same, 'ganesh', null, 500, hits);
    expect(ids(shown.rows)).toEqual(ids(filtered(after, 'ganesh')));
    expect(shown.rows.find((r) => r.id === 'ct_00001')?.outstandingPaise).toBe(500);
    // A new phone may match other searches: the places are new and every party is looked at again.
    const phoned = after.map((r) => (r.id === 'ct_00002' ? { ...r, phone: '99999 ganesh' } : r));
    const other = partyOrderAfter(same, phoned, ['ct_00002']);
    expect(other.places).not.toBe(order.places);
    expect(ids(firstMatches(other, 'ganesh', null, 500, hits).rows)).toEqual(ids(filtered(phoned, 'ganesh')));
  });

  it('picks the first customers from rows not yet ordered as the order would', () => {
    const list = rows(1500);
    expect(ids(firstCustomers(list, 20))).toEqual(ids(filtered(list, '').slice(0, 20)));
    expect(firstCustomers([], 20)).toEqual([]);
  });
});

describe('following the kept contacts', () => {
  const server = (list: LocalRow[]) => list.map((r) => normalise({ ...r }));

  it('orders the store, takes a pulled change row by row, and answers the first page with its count', async () => {
    await applyServerRows('contacts', server(rows(300)));
    const { result } = renderHook(() => {
      const order = useCustomerOrder();
      return { order, shown: useCustomerMatches(order, undefined, 'ganesh', null, 5) };
    });
    await waitFor(() => expect(result.current.order?.entries.length).toBeGreaterThan(0), { timeout: 10_000 });
    const first = result.current.order!;
    await waitFor(() => expect(result.current.shown.count).toBe(filtered(first.source as LocalRow[], 'ganesh').length), { timeout: 10_000 });
    expect(ids(result.current.shown.rows!)).toEqual(ids(filtered(first.source as LocalRow[], 'ganesh').slice(0, 5)));

    await act(async () => { await applyServerRows('contacts', [normalise({ id: 'ct_new', displayName: 'Aaa Ganesh Kirana', type: 'CUSTOMER' })]); });
    await waitFor(() => expect(result.current.shown.rows?.[0]?.displayName).toBe('Aaa Ganesh Kirana'), { timeout: 10_000 });
    // The same entries as before for the others: the change went in without a new build.
    const now = result.current.order!;
    expect(now.entries.length).toBe(first.entries.length + 1);
    expect(now.entries.filter((e) => e.id !== 'ct_new').every((e, i) => e === first.entries[i])).toBe(true);
  }, 20_000);

  it('a build goes on after the list closes, the next opening shows it at once, and a new read of the same rows keeps it', async () => {
    await applyServerRows('contacts', server(rows(400)));
    let release!: () => void;
    const held = new Promise<void>((r) => { release = r; });
    let paused = 0;
    const slow = { due: () => true, pause: () => { paused += 1; return held; } };
    const first = renderHook(() => useCustomerOrder(slow));
    await waitFor(() => expect(paused).toBeGreaterThan(0), { timeout: 10_000 });
    first.unmount();
    release();
    await act(async () => { await held; await new Promise((r) => setTimeout(r, 0)); });
    const again = renderHook(() => useCustomerOrder());
    const made = again.result.current;
    expect(made?.entries.length).toBeGreaterThan(0);
    // Nothing was written since the rows were read: that opening keeps them and reads nothing.
    await act(async () => { await new Promise((r) => setTimeout(r, 50)); });
    expect(again.result.current!.source).toBe(made!.source);
    again.unmount();
    // A write while the list is closed makes the next opening read the store anew (a new list of
    // rows); the same rows keep every entry.
    await putRows('contacts', [(await get('contacts', 'ct_00001'))!]);
    const third = renderHook(() => useCustomerOrder());
    await waitFor(() => expect(third.result.current!.source).not.toBe(made!.source), { timeout: 10_000 });
    expect(third.result.current!.entries).toBe(made!.entries);
  }, 20_000);

  it('a search typed while a big shop\'s order is still being made answers, once it is made, what the party filter answers', async () => {
    await applyServerRows('contacts', server(rows(6000)));
    let release!: () => void;
    const held = new Promise<void>((r) => { release = r; });
    let paused = 0;
    const slow = { due: () => true, pause: () => { paused += 1; return held; } };
    const { result, rerender } = renderHook(({ search }) => {
      const order = useCustomerOrder(slow);
      return { order, shown: useCustomerMatches(order, undefined, search, null, 20, slow) };
    }, { initialProps: { search: 'g' } });
    await waitFor(() => expect(paused).toBeGreaterThan(0), { timeout: 10_000 });
    rerender({ search: 'ganesh 4' });
    expect(result.current.order).toBeNull();
    expect(result.current.shown.rows).toBeUndefined();
    await act(async () => { release(); await held; });
    await waitFor(() => expect(result.current.order).not.toBeNull(), { timeout: 10_000 });
    const want = filtered(await all('contacts'), 'ganesh 4');
    expect(want.length).toBeGreaterThan(20);
    expect(ids(result.current.shown.rows!)).toEqual(ids(want.slice(0, 20)));
    await waitFor(() => expect(result.current.shown.count).toBe(want.length), { timeout: 10_000 });
    // Typing on narrows to what the filter answers for the longer text.
    rerender({ search: 'ganesh 41' });
    const longer = filtered(await all('contacts'), 'ganesh 41');
    expect(ids(result.current.shown.rows!)).toEqual(ids(longer.slice(0, 20)));
    await waitFor(() => expect(result.current.shown.count).toBe(longer.length), { timeout: 10_000 });
  }, 30_000);

  it('before any order is made, a big shop shows the first customers and their count straight from the rows and nothing for a search; a small one is ordered at once', () => {
    const list = rows(6000);
    const { result, rerender } = renderHook(({ search }) => useCustomerMatches(null, list, search, null, 20), { initialProps: { search: '' } });
    expect(ids(result.current.rows!)).toEqual(ids(filtered(list, '').slice(0, 20)));
    // The count comes with them, from each row's name-order key.
    expect(result.current.count).toBe(filtered(list, '').length);
    rerender({ search: 'ganesh' });
    expect(result.current.rows).toBeUndefined();
    // Rows read from the store keep their key: they answer alike.
    const keyed = list.map((r) => { const key = partyKeyOf(r); return key === undefined ? r : { ...r, _partyKey: key }; });
    const ready = renderHook(() => useCustomerMatches(null, keyed, '', null, 20));
    expect(ids(ready.result.current.rows!)).toEqual(ids(filtered(list, '').slice(0, 20)));
    expect(ready.result.current.count).toBe(filtered(list, '').length);
    const few = rows(300);
    const small = renderHook(() => useCustomerMatches(null, few, 'ganesh', null, 20));
    expect(ids(small.result.current.rows!)).toEqual(ids(filtered(few, 'ganesh').slice(0, 20)));
    expect(filtered(few, 'ganesh').length).toBeGreaterThan(20);
    expect(small.result.current.count).toBe(filtered(few, 'ganesh').length);
  });
});
