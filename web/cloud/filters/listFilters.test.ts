import { describe, expect, it } from 'vitest';
import {
  amountSearchText, categoryTree, categoryWithChildren, dueTime, filterInvoices, filterItems, filterParties,
  listFetchTiming, mergeRows, overdueParties, partyTags, plainOrderKey, prepareItemsInSlices, recentPayments, searchBills, syncedOnly,
  type BillRow, type ItemRow, type PartyRow,
} from './listFilters';
import { filterItemsPage, scanItemsPage } from './itemPage';

const ids = (rows: ReadonlyArray<{ id?: string }> | undefined) => rows?.map((r) => r.id);

describe('rows not loaded yet', () => {
  it('answers undefined for a list that is not loaded and an empty list for an empty one', () => {
    const fns = [
      (r?: never[]) => filterParties(r, 'a'), (r?: never[]) => filterItems(r, 'a'), (r?: never[]) => filterInvoices(r, 'a'),
      (r?: never[]) => searchBills(r, 'a'), (r?: never[]) => categoryTree(r), (r?: never[]) => partyTags(r),
      (r?: never[]) => overdueParties(r, []), (r?: never[]) => recentPayments(r), (r?: never[]) => syncedOnly(r),
      (r?: never[]) => mergeRows(r, []),
    ];
    for (const fn of fns) {
      expect(fn(undefined)).toBeUndefined();
      expect(fn([])).toEqual([]);
    }
  });
});

describe('parties', () => {
  const parties: PartyRow[] = [
    { id: 'p1', displayName: 'Shop 10', type: 'CUSTOMER', phone: '98250 11111', tags: ['wholesale'] },
    { id: 'p2', displayName: 'aarti Traders', type: 'VENDOR', gstin: '24AAACB1234C1Z5', tags: ['local', 'wholesale'] },
    { id: 'p3', displayName: 'Shop 2', type: 'BOTH', aliases: ['Mehta bhai'], tags: ['local'] },
    { id: 'p4', displayName: 'Bharat Stores', type: 'CUSTOMER', isActive: false, tags: ['old'] },
    { id: 'p5', name: 'Kiran', type: 'CUSTOMER', aliases: 'kiru' },
  ];

  it.each([
    ['everyone active, by name', '', undefined, undefined, ['p2', 'p5', 'p3', 'p1']],
    ['customers and parties of both sides', '', 'CUSTOMER', undefined, ['p5', 'p3', 'p1']],
    ['type BOTH keeps everyone', '', 'BOTH', undefined, ['p2', 'p5', 'p3', 'p1']],
    ['name, any case', '  SHOP ', undefined, undefined, ['p3', 'p1']],
    ['phone as typed', '250 11', undefined, undefined, ['p1']],
    ['GSTIN in small letters', 'aaacb', undefined, undefined, ['p2']],
    ['an alias in a list or a text', 'mehta', undefined, undefined, ['p3']],
    ['a text alias', 'KIRU', undefined, undefined, ['p5']],
    ['a tag', '', undefined, 'local', ['p2', 'p3']],
    ['a tag and a type', '', 'VENDOR', 'wholesale', ['p2']],
    ['the inactive party is never found', 'bharat', undefined, undefined, []],
  ])('%s', (_, search, type, tag, expected) => {
    expect(ids(filterParties(parties, search, type, tag))).toEqual(expected);
  });

  it('collects the tags of one side once each in text order', () => {
    expect(partyTags(parties)).toEqual(['local', 'old', 'wholesale']);
    expect(partyTags(parties, 'VENDOR')).toEqual(['local', 'wholesale']);
    expect(partyTags(parties, 'CUSTOMER')).toEqual(['local', 'old', 'wholesale']);
  });

  it('works the list out again when a new list of rows comes', () => {
    expect(ids(filterParties(parties, 'new'))).toEqual([]);
    const more = [...parties, { id: 'p6', displayName: 'New Shop' }];
    expect(ids(filterParties(more, 'new'))).toEqual(['p6']);
    expect(ids(filterParties(parties, 'new'))).toEqual([]);
  });
});

describe('items', () => {
  const items: ItemRow[] = [
    { id: 'brake', name: 'Brake pad', autoPart: { partNo: '12AB', oemNo: ' ', otherNos: ['OE-0099-Z'] }, categoryId: 'parts' },
    { id: 'para', name: 'Paracetamol 500', saltComposition: 'Paracetamol', hsnCode: '30049099', sku: 'MED-1', categoryId: 'med' },
    { id: 'tea', name: 'Tea 1kg', barcode: '8901234567890', aliases: 'chai, chaha', notForSale: true },
    { id: 'old', name: 'Old stock', isActive: false, sku: 'OLD' },
    { id: 'abc', name: 'ab1 cable', sku: 'X1A' },
  ];

  it.each([
    ['a part number written another way', '0012-ab', {}, ['brake']],
    ['another part number, leading zeros inside kept', 'oe 0099', {}, ['brake']],
    ['too short for part numbers', '1a', {}, ['abc']],
    ['HSN code as typed', '3004', {}, ['para']],
    ['salt composition', 'PARACET', {}, ['para']],
    ['barcode', '89012', {}, ['tea']],
    ['alias', 'chaha', {}, ['tea']],
    ['not for sale left out when selling', 'chai', { forSale: true }, []],
    ['a set of categories; none counts as empty', '', { categoryIds: new Set(['med', '']) }, ['abc', 'para', 'tea']],
    ['everything active by name', '', {}, ['abc', 'brake', 'para', 'tea']],
  ])('%s', (_, search, filter, expected) => {
    expect(ids(filterItems(items, search, filter))).toEqual(expected);
  });
});

describe('categories', () => {
  const cats = [
    { id: 'c3', name: 'Snacks', parentId: null },
    { id: 'c1', name: 'Biscuits', parentId: 'c3' },
    { id: 'c2', name: 'Chips', parentId: 'c3' },
    { id: 'c4', name: 'Atta', parentId: 'gone' },
    { id: 'c5', name: 'Dairy', parentId: '' },
  ];

  it('takes a category with its direct children, or nothing without one', () => {
    expect(categoryWithChildren(cats, 'c3')).toEqual(new Set(['c3', 'c1', 'c2']));
    expect(categoryWithChildren(cats, 'c1')).toEqual(new Set(['c1']));
    expect(categoryWithChildren(cats, '')).toBeNull();
    expect(categoryWithChildren(undefined, 'x')).toEqual(new Set(['x']));
  });

  it('shows top categories by name with their children under them; a missing parent makes a top one', () => {
    expect(categoryTree(cats)?.map((n) => `${n.depth}:${n.category.id}`)).toEqual(['0:c4', '0:c5', '0:c3', '1:c1', '1:c2']);
  });
});

describe('bills', () => {
  const bills: BillRow[] = [
    { id: 'b1', invoiceNumber: 'INV-001', invoiceDate: '2026-04-02', status: 'ISSUED', totalPaise: 125000 },
    { id: 'b2', invoiceNumber: 'INV-002', invoiceDate: '2026-04-05', status: 'PAID', totalPaise: 1250000 },
    { id: 'b3', invoiceNumber: 'INV-003', invoiceDate: '2026-04-03', status: 'CANCELLED', totalPaise: 12500 },
    { id: 'b4', invoiceNumber: 'POS-17', invoiceDate: '2026-04-04', status: 'ISSUED', totalPaise: 12345600 },
    { id: 'b5', invoiceNumber: 'POS-18', invoiceDate: '2026-04-01', status: 'ISSUED', totalPaise: 123450 },
    { id: 'b6', invoiceDate: '2026-04-06', status: 'DRAFT', totalPaise: 123405 },
  ];
  const partyOf = (b: BillRow) => ({ b1: 'Mehta Traders', b4: 'Ravi' } as Record<string, string>)[b.id ?? ''];

  it('leaves cancelled bills out, keeps one status when asked, finds by number, newest first', () => {
    expect(ids(filterInvoices(bills))).toEqual(['b6', 'b2', 'b4', 'b1', 'b5']);
    expect(ids(filterInvoices(bills, '', 'ISSUED'))).toEqual(['b4', 'b1', 'b5']);
    expect(ids(filterInvoices(bills, ' inv-00 '))).toEqual(['b2', 'b1']);
  });

  it.each([
    ['no search: every bill, newest first', '', ['b6', 'b2', 'b4', 'b3', 'b1', 'b5']],
    ['₹ with commas: the amount and the longer ones it starts', '₹1,250', ['b2', 'b1']],
    ['lakh grouping', '1,23,456', ['b4']],
    ['one decimal matches its two-decimal amount only', '₹1234.5', ['b5']],
    ['two decimals', 'Rs. 1,234.05', ['b6']],
    ['whole rupees, and every longer amount they start', '1234', ['b6', 'b4', 'b5']],
    ['written with INR and a space', 'INR 1 250', ['b2', 'b1']],
    ['a trailing point asks for that whole amount', '1234.', ['b6', 'b5']],
    ['three decimals is not an amount', '1234.050', []],
    ['bill number', 'pos-1', ['b4', 'b5']],
    ['party name the caller gives', 'mehta', ['b1']],
  ])('searches bills: %s', (_, search, expected) => {
    expect(ids(searchBills(bills, search, partyOf))).toEqual(expected);
  });

  it.each([
    ['1,234.50', '1234.50'], ['₹1234.5', '1234.5'], ['1234', '1234'], ['1,23,456', '123456'], [' ₹ 12 ', '12'],
    ['rs 99.9', '99.9'], ['₹', null], ['12a', null], ['-5', null], ['1.234', null], ['', null],
  ])('reads %j as the amount %j', (typed, plain) => {
    expect(amountSearchText(typed)).toBe(plain);
  });
});

describe('dues', () => {
  const ist = (s: string) => Date.parse(`${s}+05:30`);
  const contacts: PartyRow[] = [{ id: 'local-1', serverId: 'c1', displayName: 'Mehta Traders', phone: '98250 11111' }];
  const bill = (over: Partial<BillRow>): BillRow => ({ status: 'ISSUED', balanceDuePaise: 1000, contactId: 'c1', dueDate: '2026-04-01', ...over });

  it('sums what each party owes past its due date and counts days from the oldest due date', () => {
    const now = ist('2026-04-11T09:00:00');
    const rows = overdueParties([
      bill({ balanceDuePaise: 5000, dueDate: '2026-04-01' }),
      bill({ status: 'PARTIALLY_PAID', balanceDuePaise: 2500, dueDate: '2026-04-06T18:00:00+05:30' }),
      bill({ status: 'OVERDUE', contactId: 'c9', balanceDuePaise: 9000, dueDate: '2026-04-10' }),
      bill({ status: 'PAID' }), bill({ status: 'DRAFT' }), bill({ balanceDuePaise: 0 }), bill({ contactId: null }),
      bill({ dueDate: '2026-04-12' }), bill({ dueDate: null }), bill({ dueDate: 'soon' }),
    ], contacts, now);
    expect(rows).toEqual([
      { id: 'c9', displayName: 'Customer', phone: null, outstandingPaise: 9000, daysLate: 1, invoiceCount: 1 },
      { id: 'c1', displayName: 'Mehta Traders', phone: '98250 11111', outstandingPaise: 7500, daysLate: 10, invoiceCount: 2 },
    ]);
  });

  it('reads a bare due date as that day in India time', () => {
    expect(dueTime('2026-05-01')).toBe(ist('2026-05-01T00:00:00'));
    const owed = (now: string) => overdueParties([bill({ dueDate: '2026-05-01' })], [], ist(now))?.map((r) => r.daysLate);
    expect(owed('2026-04-30T23:59:00')).toEqual([]);
    expect(owed('2026-05-01T00:01:00')).toEqual([0]);
    expect(owed('2026-05-03T00:00:00')).toEqual([2]);
  });
});

describe('payments and sync', () => {
  it('takes the newest payments by time received', () => {
    const pays = Array.from({ length: 10 }, (_, i) => ({ id: `p${i}`, receivedAt: `2026-04-${String(10 + i)}T10:00:00Z` }));
    expect(ids(recentPayments(pays))).toEqual(['p9', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3', 'p2']);
    expect(ids(recentPayments(pays, 2))).toEqual(['p9', 'p8']);
  });

  it('keeps synced rows and merges local rows with the server\'s', () => {
    const local = [{ id: 'l1', serverId: 's1', v: 'local' }, { id: 'l2', _sync: 'synced', v: 'local' }, { id: 'l3', _sync: 'pending', v: 'local' }];
    expect(ids(syncedOnly(local))).toEqual(['l1', 'l2']);
    const server = [{ id: 's2', v: 'server' }, { id: 'x', serverId: 's1', v: 'server' }, { id: 'l3', v: 'server' }];
    expect(mergeRows(local, server)?.map((r) => `${r.id}:${r.v}`)).toEqual(['x:server', 'l2:local', 'l3:server', 's2:server']);
    expect(mergeRows(local, undefined)).toEqual(local);
  });

  it.each([
    [true, true, 5, 'now'], [true, false, 0, 'now'], [false, true, 5, 'skip'], [false, true, 0, 'later'], [false, false, 5, 'later'],
  ] as const)('times a list request: first %s, merging %s, %i local rows → %s', (first, merge, count, expected) => {
    expect(listFetchTiming(first, merge, count)).toBe(expected);
  });
});

describe('typing on', () => {
  // Each search on the kept list must find what the same search finds on a fresh copy of the rows.
  const items: ItemRow[] = [
    { id: 'i1', name: 'Brake pad', autoPart: { partNo: '1AB-77' } },
    { id: 'i2', name: '1a cable', hsnCode: '8544' },
    { id: 'i3', name: 'Oil', hsnCode: 'Ab12', notForSale: true },
    { id: 'i4', name: 'Ab tool', sku: 'x-1' },
  ];
  const parties: PartyRow[] = [
    { id: 'p1', displayName: 'Asha', phone: '+91 98250', type: 'CUSTOMER' },
    { id: 'p2', displayName: 'Bina', phone: 'Ext 98', type: 'VENDOR', tags: ['a'] },
  ];
  const bills: BillRow[] = [
    { id: 'b1', invoiceNumber: 'R-1', invoiceDate: '2026-01-02', totalPaise: 125000 },
    { id: 'b2', invoiceNumber: '₹-9', invoiceDate: '2026-01-01', totalPaise: 99900 },
  ];
  const party = (b: BillRow) => (b.id === 'b1' ? 'Ravi 12' : 'Mehta');

  it.each([
    ['items', ['1', '1a', '1ab', '1a', '', 'ab', 'Ab', 'AB1', 'ab', 'x', 'x-1 ']],
    ['parties', ['9', '98', '+91', 'ext', 'Ext', 'EXT 9', 'a', 'as']],
    ['bills', ['₹', '₹1', '₹9', '₹99', 'r', 'r-', '1', '12', '1,2', '₹1,25', 'me']],
  ])('%s: the same rows as a fresh search at every keystroke', (what, searches) => {
    for (const [i, s] of searches.entries()) {
      const opts = { forSale: i >= 6 };
      const type = i >= 5 ? 'CUSTOMER' : undefined;
      const kept = what === 'items' ? filterItems(items, s, opts) : what === 'parties' ? filterParties(parties, s, type)
        : searchBills(bills, s, party);
      const fresh = what === 'items' ? filterItems([...items], s, opts) : what === 'parties' ? filterParties([...parties], s, type)
        : searchBills([...bills], s, party);
      expect(ids(kept), `${what} "${s}"`).toEqual(ids(fresh));
    }
  });
});

describe('a page of the items found', () => {
  const rows: ItemRow[] = Array.from({ length: 30 }, (_, i) => ({ id: `r${i}`, name: `Item ${i % 3 === 0 ? 'soap' : 'dal'} ${i}`, isActive: i !== 3 }));

  it.each([
    ['the first page', 'item', 0, 10],
    ['a later page', 'item', 10, 20],
    ['the last, short page', 'soap', 5, 10],
    ['past the end', 'soap', 20, 40],
    ['nothing found', 'ghee', 0, 10],
  ])('%s: the same rows as that part of the whole answer, and how many it holds', (_, search, start, end) => {
    const whole = filterItems(rows, search)!;
    expect(filterItemsPage(rows, search, {}, start, end)).toEqual({ rows: whole.slice(start, end), total: whole.length });
  });

  it('typed on letter by letter, each page is that of a fresh search', () => {
    for (const s of ['s', 'so', 'soa', 'soap', 'soap 1', 'soap', 'd', 'dal 2']) {
      const page = filterItemsPage(rows, s, {}, 0, 3)!;
      const fresh = filterItems([...rows], s)!;
      expect({ ids: ids(page.rows), total: page.total }, s).toEqual({ ids: ids(fresh.slice(0, 3)), total: fresh.length });
    }
    expect(filterItemsPage(undefined, 'x', {}, 0, 3)).toBeUndefined();
  });
});

describe('the item search prepared in slices', () => {
  const pieces = ['tea', 'Dal ', 'É', 'ચા', '10', '2', ' kg', 'ab', 'दु'];
  // The same rows under another id letter: rows of other ids are worked out afresh, at once.
  const rowsAs = (tag: string): ItemRow[] => {
    let seed = 11;
    const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
    return Array.from({ length: 3300 }, (_, i) => ({
      id: `${tag}${i}`, name: Array.from({ length: 1 + (next() % 4) }, () => pieces[next() % pieces.length]).join(''),
      hsnCode: i % 7 === 0 ? 'Ab12' : '2106', isActive: i % 13 !== 0, notForSale: i % 5 === 0,
      autoPart: i % 11 === 0 ? { partNo: `P-${i}` } : null,
    }));
  };
  const found = (rows: ItemRow[], s: string, f: { forSale?: boolean }) => ids(filterItems(rows, s, f))?.map((id) => id!.slice(1));
  const counting = (onPause: (n: number) => void = () => {}) => {
    const slicer = { pauses: 0, due: () => true, pause: async () => { slicer.pauses += 1; onPause(slicer.pauses); } };
    return slicer;
  };

  it('finds what the search worked out at once finds, pausing between slices', async () => {
    const rows = rowsAs('s');
    const fresh = rowsAs('f');
    const slicer = counting();
    await prepareItemsInSlices(rows, slicer);
    expect(slicer.pauses).toBeGreaterThan(10);
    for (const f of [{}, { forSale: true }]) {
      for (const s of ['', 't', 'te', 'tea', 'a', 'ab', 'Ab1', 'ચ', '10', 'p-1', ' kg']) expect(found(rows, s, f), s).toEqual(found(fresh, s, f));
    }
  });

  it('a search meanwhile finishes the work at once; rows already worked out need none', async () => {
    const expected = found(rowsAs('f'), 'tea', {});
    const rows = rowsAs('s');
    let meanwhile: string[] | undefined;
    const first = counting((n) => { if (n === 2) meanwhile = found(rows, 'tea', {}); });
    await prepareItemsInSlices(rows, first);
    expect(first.pauses).toBe(2);
    expect(meanwhile).toEqual(expected);
    const again = counting();
    await prepareItemsInSlices(rows, again);
    expect(again.pauses).toBe(0);
  });
});

describe('a page found before the search is prepared', () => {
  // Names with plain words, digits, accents, other scripts and signs, so that both the plain order
  // and the collator decide; HSN codes with letters, part numbers, inactive and not-for-sale rows.
  const pieces = ['Tea ', 'tea', 'Dal ', 'É', 'é', 'ચા', '10', '2', '007', ' kg', 'ab', 'Ab', 'दु', '-', 'z'];
  const rowsAs = (tag: string): ItemRow[] => {
    let seed = 5;
    const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
    return Array.from({ length: 2400 }, (_, i) => ({
      id: `${tag}${i}`, name: Array.from({ length: 1 + (next() % 4) }, () => pieces[next() % pieces.length]).join(''),
      hsnCode: i % 7 === 0 ? 'Ab12' : i % 3 === 0 ? '2106' : null, sku: i % 4 === 0 ? `SK${i}` : undefined, aliases: i % 9 === 0 ? 'Chai, x' : undefined,
      isActive: i % 13 !== 0, notForSale: i % 5 === 0, categoryId: i % 2 ? 'c1' : null, autoPart: i % 11 === 0 ? { partNo: `P-${i}`, otherNos: ['0012-ab'] } : null,
    }));
  };
  const strip = (page: { rows: ItemRow[]; total: number }) => ({ ids: page.rows.map((r) => r.id!.slice(1)), total: page.total });
  const SEARCHES = ['', 't', 'te', 'tea', 'tea 1', 'é', 'e', 'ચ', '10', '2', 'ab', 'Ab1', 'p-1', '12ab', 'chai', 'sk4', 'kg', 'zzz'];
  const FILTERS = [{}, { forSale: true }, { categoryIds: new Set(['c1']) }];

  it.each([
    ['none of it prepared', 0],
    ['part of it prepared', 1],
  ])('with %s, gives the page and the count the prepared search gives, typed on or not', async (_what, pauses) => {
    const rows = rowsAs('s');
    if (pauses > 0) {
      // Stopped for good after the first slice: the rows' first texts are made, the rest is not.
      let n = 0;
      void prepareItemsInSlices(rows, { due: () => true, pause: () => (n++ < pauses ? Promise.resolve() : new Promise<void>(() => {})) });
      await new Promise((r) => setTimeout(r, 0));
    }
    const fresh = rowsAs('f');
    for (const filter of FILTERS) {
      for (const [start, end] of [[0, 20], [20, 40]]) {
        for (const search of SEARCHES) {
          const want = filterItems(fresh, search, filter)!;
          const got = scanItemsPage(rows, search, filter, start, end);
          expect(strip(got), `${search} ${JSON.stringify([...Object.keys(filter)])} ${start}`).toEqual(strip({ rows: want.slice(start, end), total: want.length }));
        }
      }
    }
  });

  it('a big list answers a page by a scan while its search is being prepared, leaving that work to its slices', async () => {
    const rows = rowsAs('b');
    let n = 0;
    void prepareItemsInSlices(rows, { due: () => true, pause: () => (n++ < 1 ? Promise.resolve() : new Promise<void>(() => {})) });
    await new Promise((r) => setTimeout(r, 0));
    const expected = filterItems(rowsAs('f'), 'tea')!.slice(0, 5).map((r) => r.id!.slice(1));
    expect(filterItemsPage(rows, 'tea', {}, 0, 5)!.rows.map((r) => r.id!.slice(1))).toEqual(expected);
    expect(n).toBe(2);
  });
});

describe('name order', () => {
  it('orders names exactly as the collator does, plain or not', () => {
    const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
    const pieces = ['a', 'B', 'z', ' ', '0', '01', '2', '10', '007', 'É', 'é', '-', '.', 'दु', 'ક', 'Ab', 'ab1'];
    let seed = 7;
    const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
    const rows = Array.from({ length: 3000 }, (_, i) => ({
      id: `r${i}`, name: Array.from({ length: 1 + (next() % 5) }, () => pieces[next() % pieces.length]).join(''),
    }));
    const expected = rows.map((r, at) => ({ r, at })).sort((a, b) => collator.compare(a.r.name, b.r.name) || a.at - b.at).map((x) => x.r.id);
    expect(ids(filterItems(rows, ''))).toEqual(expected);
    expect(plainOrderKey('Tea 10 kg')).not.toBeNull();
    expect(plainOrderKey('Café')).toBeNull();
  });
});

describe('item search over awkward rows', () => {
  const SEP = '\u0001';
  const rows: ItemRow[] = [
    { id: 'none' },
    { id: 'blank', name: '', sku: '' },
    { id: 'sep', name: `a${SEP}b`, sku: 'k' },
    { id: 'deva', name: 'दुकान चाय', sku: 'कप-1', categoryId: 'c1' },
    { id: 'guj', name: 'ચા ખાંડ', aliases: 'ખાંડ, ચા', notForSale: true },
    { id: 'part', name: 'Brake pad', autoPart: { partNo: '12AB', oemNo: '0099-z', otherNos: ['ab', null, ' '] }, categoryId: 'c1' },
    { id: 'ffi', name: 'Clip', autoPart: { partNo: 'FFI-9' } },
    { id: 'hsnAb', name: 'Oil', hsnCode: 'Ab12', categoryId: 'c2' },
    { id: 'hsn', name: 'Tea 1 kg', hsnCode: '2106', barcode: '8901', saltComposition: 'none' },
    { id: 'off', name: 'Old brake', isActive: false, autoPart: { partNo: '12AB' } },
    { id: 'ab', name: 'ab1 cable', sku: 'X1A', notForSale: true, categoryId: 'c2' },
  ];
  const low = (v: unknown) => (typeof v === 'string' ? v.toLowerCase() : null);
  const partKey = (t: string) => t.toUpperCase().replace(/[^A-Z0-9]/g, '').replace(/^0+/, '');
  // The plain pass: the lower-cased fields joined, an HSN code with cased letters as typed, part numbers from 3 characters.
  const plainPass = (search: string, filter: { forSale?: boolean; categoryIds?: Set<string> }, list: ItemRow[] = rows) => {
    const key = search.trim().toLowerCase();
    const typed = search.trim();
    const part = partKey(search);
    const byName = filterItems([...list], '')!;
    return byName.filter((r) => {
      if ((filter.forSale && r.notForSale) || (filter.categoryIds && !filter.categoryIds.has(r.categoryId ?? ''))) return false;
      const hsn = r.hsnCode ?? '';
      const caseless = hsn.toLowerCase() === hsn.toUpperCase();
      const fields = [r.name, r.sku, r.barcode, r.aliases, r.saltComposition, caseless && hsn ? hsn : null].map(low).filter((f) => f !== null);
      const text = fields.length ? SEP + fields.join(SEP) : '';
      const numbers = [r.autoPart?.partNo, r.autoPart?.oemNo, ...(r.autoPart?.otherNos ?? [])].filter((n): n is string => !!n && n.trim() !== '');
      return !key || text.includes(key) || (!caseless && hsn.includes(typed))
        || (part.length >= 3 && numbers.some((n) => partKey(n).includes(part)));
    }).map((r) => r.id);
  };
  const filters = [{}, { forSale: true }, { categoryIds: new Set(['c1', '']) }, { forSale: true, categoryIds: new Set(['c2']) }];
  const searches = ['', 'a', 'A', 'b', 'k', SEP, `a${SEP}b`, `${SEP}k`, 'द', 'दु', 'ુ', 'ચ', 'ખાંડ', '1', '12', '12a', '12ab', '0012-ab',
    'oe 0099', 'ab', 'Ab', 'AB1', 'ab1', '\uFB03', '\uFB039', ' 2106 ', '8', 'z', '9', 'x'];

  it.each(filters.map((f, i) => [i, f]))('filter %i: each search, fresh or typed on letter by letter, finds the plain pass\'s rows', (_, filter) => {
    for (const s of searches) {
      expect(ids(filterItems([...rows], s, filter)), `fresh "${s}"`).toEqual(plainPass(s, filter));
      for (let k = 1; k <= s.length; k += 1) {
        const typed = s.slice(0, k);
        const page = filterItemsPage(rows, typed, filter, 0, 2)!;
        const whole = plainPass(typed, filter);
        expect({ ids: ids(page.rows), total: page.total }, `typed "${typed}"`).toEqual({ ids: whole.slice(0, 2), total: whole.length });
      }
    }
  });

  // Each change shows in the answer of its search, so work kept from the old list would be caught.
  it.each([
    ['read again unchanged', (r: ItemRow) => ({ ...r }), 'a', false],
    ['a price written', (r: ItemRow) => (r.id === 'hsn' ? { ...r, sellingPricePaise: 5 } : r), 'tea', false],
    ['renamed, so it sorts elsewhere', (r: ItemRow) => (r.id === 'hsn' ? { ...r, name: 'Aam tea' } : r), '', true],
    ['a part number added', (r: ItemRow) => (r.id === 'hsn' ? { ...r, autoPart: { partNo: '77-ab' } } : r), '77a', true],
    ['another part number', (r: ItemRow) => (r.id === 'part' ? { ...r, autoPart: { ...r.autoPart, otherNos: ['99Q'] } } : r), '99q', true],
    ['made inactive', (r: ItemRow) => (r.id === 'sep' ? { ...r, isActive: false } : r), 'k', true],
    ['not for sale any more', (r: ItemRow) => (r.id === 'hsn' ? { ...r, notForSale: true } : r), 'tea', true],
    ['an alias changed', (r: ItemRow) => (r.id === 'deva' ? { ...r, aliases: 'gol' } : r), 'gol', true],
    ['an HSN code with letters', (r: ItemRow) => (r.id === 'hsn' ? { ...r, hsnCode: 'Q21' } : r), 'Q2', true],
  ] as const)('a new list of the same items, %s: its own rows, found as in a fresh search', (_, change, search, differs) => {
    const filter = { forSale: true };
    const before = ids(filterItems(rows, search, filter));
    const next = rows.map(change);
    const found = filterItems(next, search, filter)!;
    expect(ids(found)).toEqual(plainPass(search, filter, next));
    expect(ids(found)).not.toEqual(differs ? before : []);
    for (const r of found) expect(next).toContain(r);
  });
});

describe('a search typed on, narrowed from the last one', () => {
  // Plain words, cased letters, Hindi and Gujarati, digits with leading zeros; part numbers that a
  // search starts to reach at its third letter or digit; inactive, not-for-sale and categorised rows.
  const pieces = ['Tea ', 'tea', 'Dal ', 'É', 'ચા', 'ખાંડ', '10', '2', '007', ' kg', 'ab', 'Ab', 'दु', 'कान', '-', 'p'];
  const rowsAs = (tag: string): ItemRow[] => {
    let seed = 3;
    const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
    return Array.from({ length: 2600 }, (_, i) => ({
      id: `${tag}:${i}`, name: Array.from({ length: 1 + (next() % 4) }, () => pieces[next() % pieces.length]).join(''),
      hsnCode: i % 7 === 0 ? 'Ab12' : '2106', sku: i % 4 === 0 ? `SK${i}` : undefined,
      isActive: i % 13 !== 0, notForSale: i % 5 === 0, categoryId: i % 2 ? 'c1' : null,
      autoPart: i % 11 === 0 ? { partNo: `P-${i}`, otherNos: ['0012-ab'] } : null,
    }));
  };
  const own = (r: ItemRow) => r.id!.split(':')[1];
  const strip = (page: { rows: ItemRow[]; total: number }) => ({ ids: page.rows.map(own), total: page.total });
  // A list of its own for each case: rows that search alike would reuse the work done for the last list.
  let lists = 0;
  const newRows = () => rowsAs(`s${(lists += 1)}`);
  const SEQUENCES: Array<[string, string[]]> = [
    ['typed on', ['t', 'te', 'tea', 'tea ', 'tea 1', 'tea 10']],
    ['backspace', ['tea 1', 'tea ', 'tea', 'te', 't', '', 'd', 'da']],
    ['pasted', ['', 'tea 10', 'tea 10 kg', 't']],
    ['case', ['a', 'ab', 'Ab', 'AB1', 'ab1', 'Ab12']],
    ['Hindi', ['द', 'दु', 'दुका', 'दुकान', 'दु']],
    ['Gujarati', ['ચ', 'ચા', 'ચાખ', 'ચા', 'ખાંડ']],
    ['reaching part numbers', ['p', 'p-', 'p-1', 'p-11', 'p-1', 'p-']],
    ['leading zeros', ['0', '00', '001', '0012', '0012-a', '0012-ab', '0012']],
  ];
  const FILTERS = [{}, { forSale: true }, { categoryIds: new Set(['c1']) }];
  const fresh = rowsAs('f');
  const expected = (search: string, filter: object) => {
    const whole = filterItems(fresh, search, filter)!;
    return strip({ rows: whole.slice(0, 20), total: whole.length });
  };
  // Held after `slices` pauses (none, part, or with Infinity all of the search prepared) until `finish`.
  const stopAfter = async (rows: ItemRow[], slices: number) => {
    let n = 0;
    let open: () => void = () => {};
    const gate = new Promise<void>((r) => { open = r; });
    const done = prepareItemsInSlices(rows, { due: () => true, pause: () => (n++ < slices ? Promise.resolve() : gate) });
    if (slices === Infinity) await done; else await new Promise((r) => setTimeout(r, 0));
    return async () => { open(); await done; };
  };

  it.each(SEQUENCES.flatMap(([what, keys]) => ['0', '3', 'all', 'the rest after half the keys'].map((slices) => [what, slices, keys] as const)))(
    '%s, with %s slices of the search prepared: each key gives the page and count of a fresh search', async (_what, slices, keys) => {
      for (const filter of FILTERS) {
        const rows = newRows();
        const finish = await stopAfter(rows, slices === 'all' ? Infinity : slices === '0' ? 0 : 3);
        for (const [at, search] of keys.entries()) {
          if (slices.startsWith('the rest') && at === keys.length >> 1) await finish();
          expect(strip(filterItemsPage(rows, search, filter, 0, 20)!), `"${search}" ${Object.keys(filter)}`).toEqual(expected(search, filter));
        }
      }
    });

  it('the texts a scan works out as it goes are those the work in slices uses when it finishes', async () => {
    const rows = newRows();
    const go: Array<() => void> = [];
    let pauses = 0;
    const done = prepareItemsInSlices(rows, { due: () => true, pause: () => { pauses += 1; return pauses < 2 ? Promise.resolve() : new Promise<void>((r) => go.push(r)); } });
    await new Promise((r) => setTimeout(r, 0));
    expect(strip(scanItemsPage(rows, 'tea', {}, 0, 20))).toEqual(expected('tea', {}));
    const release = setInterval(() => go.shift()?.(), 0);
    await done;
    clearInterval(release);
    for (const search of ['tea', 'ab', 'Ab1', 'ચા', 'दु', 'p-11', '']) expect(filterItems(rows, search)!.map(own), search).toEqual(filterItems(fresh, search)!.map(own));
  });
});
