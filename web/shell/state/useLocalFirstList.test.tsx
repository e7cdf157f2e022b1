// The local-first list hook: kept rows at once, one cloud ask per settled change, answers of old
// filters kept off the screen, merged rows, offline rows and the sign-out on 401.
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLocal, putRows, type LocalRow } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { ApiError } from '../../cloud/errors';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { mergeRows, useLocalFirstList } from './useLocalFirstList';

type Row = LocalRow & { name?: string };
type Page = { items: Row[] };
const row = (id: string, name: string, serverId: string | null = id): Row => ({ id, serverId, name, _sync: 'synced' } as Row);
const everyRow = (rows: LocalRow[]) => rows as Row[];
const named = (items: Row[] | undefined) => items?.map((r) => r.name);

beforeEach(async () => { await freshShop('b1'); });
afterEach(() => { cleanup(); setReachable(true); });

function mount(fetchPage: (search: string) => Promise<Page>, opts: { search?: string; showLocalFirst?: boolean; merge?: boolean; onSignedOut?: () => void } = {}) {
  return renderHook(({ search }: { search: string }) => useLocalFirstList<Row, Page>('products', () => fetchPage(search), [search],
    opts.onSignedOut, everyRow, opts.showLocalFirst ?? true, opts.merge ?? false), { initialProps: { search: opts.search ?? '' } });
}

describe('useLocalFirstList', () => {
  it('shows 40 kept rows at once and asks the cloud without waiting; the answer then replaces them', async () => {
    await putRows('products', Array.from({ length: 40 }, (_, i) => row(`p${i}`, `Item ${i}`)));
    let answer!: (p: Page) => void;
    const fetchPage = vi.fn(() => new Promise<Page>((r) => { answer = r; }));
    const { result } = mount(fetchPage);
    await waitFor(() => expect(result.current.items).toHaveLength(40));
    expect(fetchPage).toHaveBeenCalledTimes(1);
    expect(result.current.busy).toBe(false);
    await act(async () => { answer({ items: [row('c1', 'From the cloud')] }); });
    expect(named(result.current.items)).toEqual(['From the cloud']);
  }, 20_000);

  it('five quick letters ask the cloud once, for the last text; an answer of an older text never shows', async () => {
    const asked: string[] = [];
    const slow: Record<string, (p: Page) => void> = {};
    const fetchPage = (search: string) => { asked.push(search); return new Promise<Page>((r) => { slow[search] = r; }); };
    const { result, rerender } = mount(fetchPage);
    await waitFor(() => expect(asked).toEqual(['']));
    for (const text of ['r', 'ri', 'ric', 'rice', 'rices']) rerender({ search: text });
    await waitFor(() => expect(asked).toEqual(['', 'rices']), { timeout: 5000 });
    // The first display's answer, for the empty text, arrives late: it is not for these filters.
    await act(async () => { slow['']!({ items: [row('old', 'Old search')] }); });
    expect(result.current.items).toEqual([]);
    expect(result.current.busy).toBe(false);
    await act(async () => { slow.rices!({ items: [row('n', 'Rices')] }); });
    expect(named(result.current.items)).toEqual(['Rices']);
  }, 20_000);

  it('merges the kept rows with the cloud page and does not ask again when the store changes', async () => {
    await putRows('products', [row('l1', 'Kept one', 's1'), row('l2', 'Only here', null)]);
    const fetchPage = vi.fn(async () => ({ items: [row('x', 'Cloud one', 's1'), row('s9', 'Cloud only')] }));
    const { result } = mount(fetchPage, { merge: true });
    await waitFor(() => expect(named(result.current.items)).toEqual(['Cloud one', 'Only here', 'Cloud only']));
    await act(async () => { await createLocal('products', { name: 'Made now' }); });
    await new Promise((r) => setTimeout(r, 400));
    expect(fetchPage).toHaveBeenCalledTimes(1);
  }, 20_000);

  it.each([
    ['offline shows the kept rows even with local-first off', false],
    ['offline shows the kept rows with local-first on', true],
  ])('%s', async (_name, showLocalFirst) => {
    await putRows('products', [row('p1', 'Kept')]);
    setReachable(false);
    const fetchPage = vi.fn(async () => ({ items: [] as Row[] }));
    const { result } = mount(fetchPage, { showLocalFirst });
    await waitFor(() => expect(named(result.current.items)).toEqual(['Kept']));
    expect(result.current.online).toBe(false);
    expect(fetchPage).not.toHaveBeenCalled();
  }, 20_000);

  it('online with local-first off it is busy until the cloud answers', async () => {
    await putRows('products', [row('p1', 'Kept')]);
    let answer!: (p: Page) => void;
    const { result } = mount(() => new Promise<Page>((r) => { answer = r; }), { showLocalFirst: false });
    await act(async () => {});
    expect(result.current.busy).toBe(true);
    await act(async () => { answer({ items: [row('c', 'Cloud')] }); });
    expect(named(result.current.items)).toEqual(['Cloud']);
  }, 20_000);

  it('a 401 hands over to the sign-out and shows no error', async () => {
    const onSignedOut = vi.fn();
    const { result } = mount(async () => { throw new ApiError(401, 'Signed out'); }, { onSignedOut });
    await waitFor(() => expect(onSignedOut).toHaveBeenCalledTimes(1));
    expect(result.current.server.error).toBeNull();
  }, 20_000);

  it('merging keeps the kept order, takes the cloud row of the same key and adds the rest', () => {
    const local = [row('a', 'A local', 'sa'), row('b', 'B local', null)];
    const cloud = [row('z', 'Z cloud', 'z'), row('sa', 'A cloud', 'sa')];
    expect(named(mergeRows(local, cloud))).toEqual(['A cloud', 'B local', 'Z cloud']);
  });
});
