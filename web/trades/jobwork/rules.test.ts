import { describe, expect, it } from 'vitest';
import {
  canPay, giveBody, holdingsText, isQtyText, kindOfTrade, payBody, PROBLEMS, receiveBody, startBody, stillHolds, unitOf, wastagePercent,
  type JobUnit, type ReceiveForm, type StartForm,
} from './rules';

const worker = { id: 'ct_shah', name: 'Shah Tailors' };
const start = (f: Partial<StartForm>): StartForm => ({ worker, title: '30 shirts', material: 'Georgette', qty: '30', unit: 'mtr', ...f });
const back = (f: Partial<ReceiveForm>): ReceiveForm => ({ finishedName: '', pieces: '', unit: 'MTR', used: '', wastage: '', returned: '', labour: '', ...f });
const unit = (pending: string, u = 'MTR'): JobUnit => ({ unit: u, issued: '30', used: '0', wastage: '0', returned: '0', pending, wastageBps: 0 });

describe('isQtyText', () => {
  it.each([
    ['30', true], ['0', true], ['2.25', true], [' 1.125 ', true], ['123456789.999', true],
    ['1234567890', false], ['1.2345', false], ['1.', false], ['.5', false], ['-1', false], ['1,000', false], ['', false], ['abc', false],
  ])('%j → %s', (text, ok) => expect(isQtyText(text)).toBe(ok));
  it('is false for what is not text', () => {
    expect(isQtyText(30)).toBe(false);
    expect(isQtyText(null)).toBe(false);
  });
});

describe('the start form', () => {
  it('sends the worker, the kind, the job and the material typed, its unit upper-cased', () => {
    expect(startBody(start({}), 'JOB_WORK')).toEqual({
      body: { contactId: 'ct_shah', kind: 'JOB_WORK', title: '30 shirts', issues: [{ itemName: 'Georgette', unit: 'MTR', qty: '30' }] },
    });
    expect(startBody(start({ material: ' ', qty: '', title: ' Plastering block A ' }), 'SUB_CONTRACT'))
      .toEqual({ body: { contactId: 'ct_shah', kind: 'SUB_CONTRACT', title: 'Plastering block A' } });
    expect(startBody(start({ unit: '' }), 'JOB_WORK').body?.issues).toEqual([{ itemName: 'Georgette', unit: 'NOS', qty: '30' }]);
  });
  it.each([
    [{ worker: null }, PROBLEMS.worker],
    [{ title: '   ' }, PROBLEMS.title],
    [{ qty: '' }, PROBLEMS.qty],
    [{ qty: '0' }, PROBLEMS.qty],
    [{ qty: '1.0005' }, PROBLEMS.qty],
    [{ material: '', qty: '12' }, PROBLEMS.give],
  ] as const)('refuses %j', (f, problem) => expect(startBody(start(f), 'JOB_WORK')).toEqual({ problem }));
});

describe('goods came back', () => {
  it('sends blanks as nothing, pieces and labour as 0, labour in paise', () => {
    expect(receiveBody(back({ finishedName: ' Shirts ', pieces: '28', used: '27.5', wastage: '1.125', returned: '0.5', labour: '1,250.50' })))
      .toEqual({ body: { unit: 'MTR', finishedName: 'Shirts', finishedPieces: 28, used: '27.5', wastage: '1.125', returned: '0.5', labourPaise: 125050 } });
    expect(receiveBody(back({ returned: '3', unit: ' kg ' }))).toEqual({ body: { unit: 'KG', finishedPieces: 0, returned: '3', labourPaise: 0 } });
  });
  it.each([
    [{ used: '1.2345' }, PROBLEMS.quantities],
    [{ wastage: '-1' }, PROBLEMS.quantities],
    [{ used: '2', labour: 'abc' }, PROBLEMS.labour],
    [{ used: '2', labour: '12.345' }, PROBLEMS.labour],
    [{}, PROBLEMS.nothingBack],
    [{ used: '0', pieces: '0' }, PROBLEMS.nothingBack],
  ] as const)('refuses %j', (f, problem) => expect(receiveBody(back(f))).toEqual({ problem }));
});

describe('give more and pay', () => {
  it('gives a material and a quantity in the job unit', () => {
    expect(giveBody(' Lining ', '2.25', 'mtr')).toEqual({ body: { lines: [{ itemName: 'Lining', unit: 'MTR', qty: '2.25' }] } });
    for (const [m, q] of [['', '2'], ['Lining', ''], ['Lining', '0'], ['Lining', '2.2222']]) expect(giveBody(m, q, 'MTR')).toEqual({ problem: PROBLEMS.give });
  });
  it('pays above 0 and up to what is due', () => {
    expect(payBody('300', 50000)).toEqual({ body: { amountPaise: 30000 } });
    expect(payBody('500', 50000)).toEqual({ body: { amountPaise: 50000 } });
    for (const t of ['', '0', '-5', 'ten']) expect(payBody(t, 50000)).toEqual({ problem: PROBLEMS.amount });
    expect(payBody('500.01', 50000)).toEqual({ problem: PROBLEMS.moreThanDue });
  });
  it('shows pay on a job not cancelled with something due', () => {
    expect(canPay({ status: 'OPEN', duePaise: 1 })).toBe(true);
    expect(canPay({ status: 'CLOSED', duePaise: 1 })).toBe(true);
    expect(canPay({ status: 'CANCELLED', duePaise: 1 })).toBe(false);
    expect(canPay({ status: 'OPEN', duePaise: 0 })).toBe(false);
  });
});

describe('figures as shown', () => {
  it('lists what is still held, or a dash', () => {
    expect(holdingsText([{ qty: '3.125', unit: 'MTR' }, { qty: '0', unit: 'KG' }, { qty: '120', unit: 'NOS' }])).toBe('3.125 MTR, 120 NOS');
    expect(holdingsText([{ qty: '0', unit: 'MTR' }])).toBe('—');
    expect(holdingsText([])).toBe('—');
    expect(stillHolds({ units: [unit('0'), unit('0.001', 'KG')] })).toBe(true);
    expect(stillHolds({ units: [unit('0')] })).toBe(false);
  });
  it('reads basis points as a percentage', () => {
    expect(wastagePercent(349)).toBe('3.49%');
    expect(wastagePercent(350)).toBe('3.5%');
    expect(wastagePercent(0)).toBe('0%');
  });
  it('follows the trade for the kind, and NOS for a blank unit', () => {
    expect(kindOfTrade('contractor')).toBe('SUB_CONTRACT');
    expect(kindOfTrade('garments')).toBe('JOB_WORK');
    expect(kindOfTrade(null)).toBe('JOB_WORK');
    expect(unitOf('  ')).toBe('NOS');
    expect(unitOf(' mtr')).toBe('MTR');
  });
});
