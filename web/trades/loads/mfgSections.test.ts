import { describe, expect, it } from 'vitest';
import { parseRupees } from '../desk/amounts';
import { bpsText, loadLineProblem, newLoadLine, PACK_KINDS, percentToBps, type LoadKind, type LoadLineDraft } from './mfgSections';
import { loadFormProblem, loadPayload, loadTotalsText, packingText, loadFileName, type LoadForm } from './loadRules';

const item = { id: 'pr_tile', name: 'Vitrified 600x600' };
const line = (kind: LoadKind, over: Partial<LoadLineDraft> = {}): LoadLineDraft => ({ ...newLoadLine(kind), item, quantity: '48.5', ...over });
const form = (kind: LoadKind, over: Partial<LoadForm> = {}): LoadForm => ({
  customer: { id: 'ct_1', name: 'Shah Ceramics' }, truckNo: 'GJ06AX1234', driverName: '', loadedOn: '2026-12-18', ewayBillNumber: '',
  broker: null, commission: '', certificateNo: '', safetySheetRef: '', hazardNote: '', notes: '', lines: [line(kind)], ...over,
});

describe('a goods row of a load', () => {
  it('starts on the first packing of its kind', () => {
    expect(newLoadLine('TILES').packKind).toBe('CARTON');
    expect(newLoadLine('CHEMICALS').packKind).toBe('DRUM');
    expect(PACK_KINDS.CHEMICALS.map((p) => p.value)).toEqual(['DRUM', 'BAG', 'BOX']);
  });

  it.each([
    ['no item', 'TILES', { item: null }, 'Line 3: pick the item from your item list'],
    ['a quantity of zero', 'TILES', { quantity: '0' }, 'Line 3: Quantity: a number above zero, up to 3 decimals'],
    ['four decimals', 'TILES', { quantity: '1.2345' }, 'Line 3: Quantity: a number above zero, up to 3 decimals'],
    ['eleven digits', 'TILES', { quantity: '12345678901' }, 'Line 3: Quantity: a number above zero, up to 3 decimals'],
    ['a rate with three decimals', 'TILES', { rate: '450.505' }, 'Line 3: type the rate in rupees, like 450 or 450.50'],
    ['a pack count of 0', 'TILES', { packCount: '0' }, 'Line 3: the pack count is a whole number above 0'],
    ['a pack count of 2.5', 'TILES', { packCount: '2.5' }, 'Line 3: the pack count is a whole number above 0'],
    ['pallets not whole', 'TILES', { palletCount: 'two' }, 'Line 3: pallets is a whole number'],
    ['pallets on chemicals', 'CHEMICALS', { palletCount: '2' }, 'Line 3: chemicals are counted in drums, bags or boxes'],
  ] as const)('%s fails with its message', (_why, kind, over, want) => {
    expect(loadLineProblem(line(kind, over), kind, 3, parseRupees)).toBe(want);
  });

  it('passes a full row, a rate with commas, 10 digits and pallets of 0 on tiles', () => {
    expect(loadLineProblem(line('TILES', { rate: '1,450.50', packCount: '30', palletCount: '0', quantity: '1234567890.125' }), 'TILES', 1, parseRupees)).toBeNull();
  });
});

describe('commission percentages', () => {
  it.each([
    ['100', 10_000], ['1.5', 150], ['0', 0], ['12.05', 1205], [' 2 ', 200],
    ['100.5', null], ['100.01', null], ['1.505', null], ['1000', null], ['', null], ['-1', null], ['1,5', null],
  ] as const)('%j reads as %j basis points', (text, want) => {
    expect(percentToBps(text)).toBe(want);
  });

  it.each([[150, '1.5'], [1205, '12.05'], [1000, '10'], [5, '0.05'], [10, '0.1'], [0, '0'], [10_000, '100']] as const)(
    '%d shows as %s', (bps, want) => expect(bpsText(bps)).toBe(want));
});

describe('saving a new load', () => {
  it.each([
    ['no customer', 'TILES', { customer: null, commission: 'x' }, 'Pick the customer'],
    ['a commission of 100.5', 'TILES', { broker: { id: 'ct_b', name: 'Patel' }, commission: '100.5' }, 'The commission is a percent from 0 to 100, like 1.5'],
    ['a commission without a broker', 'TILES', { commission: '2' }, 'Pick the broker or agent the commission is for'],
    ['an e-way bill of 11 digits', 'TILES', { ewayBillNumber: '12345678901' }, 'An e-way bill number has 12 digits'],
    ['only empty rows', 'TILES', { lines: [newLoadLine('TILES'), newLoadLine('TILES')] }, 'Add the goods'],
    ['a second counted row with no item', 'TILES', { lines: [line('TILES'), newLoadLine('TILES'), line('TILES', { item: null, quantity: '4' })] },
      'Line 2: pick the item from your item list'],
    ['chemicals whose first row has pallets', 'CHEMICALS', { lines: [line('CHEMICALS', { palletCount: '1' })] },
      'Line 1: chemicals are counted in drums, bags or boxes'],
  ] as const)('%s stops the save', (_why, kind, over, want) => {
    expect(loadFormProblem(form(kind, over as Partial<LoadForm>), kind, parseRupees)).toBe(want);
  });

  it('sends a tile load with its broker, dropping empty rows and chemical fields', () => {
    const f = form('TILES', {
      broker: { id: 'ct_b', name: 'Patel' }, commission: '1.5', certificateNo: 'TC-1', driverName: ' Bhikha ',
      lines: [line('TILES', { rate: '450.50', packCount: '30', shade: 'Ivory' }), newLoadLine('TILES')],
    });
    expect(loadFormProblem(f, 'TILES', parseRupees)).toBeNull();
    expect(loadPayload(f, 'TILES', parseRupees)).toEqual({
      kind: 'TILES', contactId: 'ct_1', truckNo: 'GJ06AX1234', loadedOn: '2026-12-18', brokerContactId: 'ct_b', brokerBps: 150, driverName: 'Bhikha',
      lines: [{ productId: 'pr_tile', quantity: '48.5', ratePaise: 45050, shade: 'Ivory', packKind: 'CARTON', packCount: 30 }],
    });
  });

  it('sends 0 for a broker with the commission left blank, and the packing only with a count', () => {
    const body = loadPayload(form('CHEMICALS', { broker: { id: 'ct_b', name: 'Patel' }, hazardNote: 'Class 8, UN 1830', lines: [line('CHEMICALS', { batchNo: 'B-7' })] }), 'CHEMICALS', parseRupees);
    expect(body.brokerBps).toBe(0);
    expect(body.hazardNote).toBe('Class 8, UN 1830');
    expect(body.lines).toEqual([{ productId: 'pr_tile', quantity: '48.5', batchNo: 'B-7' }]);
  });
});

describe('how a load reads', () => {
  it.each([
    ['tiles', { cartons: 30, pallets: 3, drums: 9, valuePaise: 2_650_425 }, 'TILES', '30 cartons · 3 pallets · Value ₹26,504.25'],
    ['chemicals without a value', { drums: 4, bags: 0, boxes: 2, valuePaise: null }, 'CHEMICALS', '4 drums · 2 boxes'],
    ['nothing', { cartons: 0 }, 'TILES', '—'],
    ['a value of zero', { valuePaise: 0 }, 'TILES', 'Value ₹0.00'],
  ] as const)('totals of %s', (_why, t, kind, want) => {
    expect(loadTotalsText(t, kind).replace(/\u00a0/g, ' ')).toBe(want);
  });

  it('joins a line packing and names the file after the number', () => {
    expect(packingText({ productName: 'Acid', quantity: '2', packKind: 'DRUM', packCount: 4, packSize: '200 L drum' })).toBe('4 drums · 200 L drum');
    expect(packingText({ productName: 'Tile', quantity: '2', packKind: 'CARTON', packCount: 30, palletCount: 2 })).toBe('30 cartons · 2 pallets');
    expect(packingText({ productName: 'Tile', quantity: '2' })).toBe('—');
    expect(loadFileName('LD/2026-27/0007')).toBe('LD-2026-27-0007.pdf');
  });
});

describe('the desk route', () => {
  it.each([
    [{ kind: 'TILES', tab: 'trucks' }, 'TILES', 'trucks'],
    [{ kind: 'TILES', tab: 'hazard' }, 'TILES', 'loads'],
    [{ kind: 'CHEMICALS', tab: 'hazard' }, 'CHEMICALS', 'hazard'],
    [{ kind: 'CHEMICALS', tab: 'brokers' }, 'CHEMICALS', 'loads'],
    [{ tab: 'brokers' }, 'TILES', 'brokers'],
  ] as const)('%j opens %s on %s', async (r, kind, tab) => {
    const { kindOf, tabOf } = await import('./Loads');
    const route = { name: 'loads', ...r };
    expect(kindOf(route)).toBe(kind);
    expect(tabOf(route, kindOf(route))).toBe(tab);
  });
});
