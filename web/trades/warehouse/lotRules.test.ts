import { describe, expect, it } from 'vitest';
import {
  billBags, blankEntry, blankLot, entryBody, entrySendable, lotBody, lotSaveable, nextEntry, seasonOf, statementFileName, voidReason,
  type EntryDraft, type LotDraft,
} from './lotRules';

const TODAY = '2026-12-18';
const entry = (patch: Partial<EntryDraft>): EntryDraft => ({ ...blankEntry(TODAY), ...patch });
const lot = (patch: Partial<LotDraft>): LotDraft => ({ ...blankLot(TODAY), depositor: { id: 'ct_1', name: 'Ravji' }, commodity: 'Potatoes', rate: '90', ...patch });

describe('a new lot', () => {
  it('starts in the season of its India-time year', () => {
    expect([seasonOf('2026-04-01'), seasonOf('2026-01-05'), seasonOf('2099-06-30')]).toEqual(['2026-27', '2026-27', '2099-00']);
    expect(blankLot(TODAY)).toMatchObject({ season: '2026-27', goodsKind: 'VEGETABLES' });
  });

  it('is saved only with a depositor, the goods, the season and a rent; loan terms are empty or valid', () => {
    const cases: [Partial<LotDraft>, boolean][] = [
      [{}, true],
      [{ depositor: null }, false],
      [{ commodity: '   ' }, false],
      [{ season: ' ' }, false],
      [{ rate: '' }, false],
      [{ rate: '1,250.50' }, true],
      [{ rate: '90.555' }, false],
      [{ loanPerBag: 'abc' }, false],
      [{ loanPerBag: '500' }, true],
      [{ interest: '100.01' }, false],
      [{ interest: '12.5' }, true],
    ];
    for (const [patch, want] of cases) expect([patch, lotSaveable(lot(patch))]).toEqual([patch, want]);
  });

  it('sends trimmed texts, money in paise and basis points, and leaves out what is not given', () => {
    expect(lotBody(lot({ commodity: ' Potatoes ', season: ' 2026-27 ', rate: '1,250.5', interest: '12.5' }))).toEqual({
      depositorContactId: 'ct_1', commodity: 'Potatoes', goodsKind: 'VEGETABLES', season: '2026-27', ratePerBagPaise: 125050, interestBps: 1250,
    });
    expect(lotBody(lot({ chamber: ' C-2 ', loanPerBag: '100', notes: ' seed stock ' }))).toMatchObject({ chamber: 'C-2', loanPerBagPaise: 10000, notes: 'seed stock', interestBps: 0 });
  });
});

describe('an entry', () => {
  it('is kept only when its kind has what it needs', () => {
    const cases: [Partial<EntryDraft>, boolean][] = [
      [{ kind: 'IN', bags: '200' }, true],
      [{ kind: 'OUT', bags: '0' }, false],
      [{ kind: 'IN', bags: '' }, false],
      [{ kind: 'IN', bags: '10000001' }, false],
      [{ kind: 'LOAN', amount: '0' }, false],
      [{ kind: 'LOAN', amount: '10,000' }, true],
      [{ kind: 'REPAY', amount: '0', interest: '500' }, true],
      [{ kind: 'REPAY', amount: '', interest: '' }, false],
      [{ kind: 'REPAY', amount: '4000', interest: 'x' }, false],
      [{ kind: 'IN', bags: '5', onDate: '2026-12-19' }, false],
      [{ kind: 'IN', bags: '5', onDate: '' }, false],
    ];
    for (const [patch, want] of cases) expect([patch, entrySendable(entry(patch), TODAY)]).toEqual([patch, want]);
  });

  it('sends only the fields of its kind: a REPAY switched to LOAN keeps the amount but sends no interest', () => {
    const repay = entry({ kind: 'REPAY', amount: '4,000', interest: '100', vehicleNo: 'GJ07AB1234', note: ' part ' });
    expect(entryBody(repay)).toEqual({ kind: 'REPAY', onDate: TODAY, amountPaise: 400000, interestPaise: 10000, note: 'part' });
    expect(entryBody({ ...repay, kind: 'LOAN' })).toEqual({ kind: 'LOAN', onDate: TODAY, amountPaise: 400000, note: 'part' });
    expect(entryBody(entry({ kind: 'REPAY', amount: '', interest: '5' }))).toEqual({ kind: 'REPAY', onDate: TODAY, amountPaise: 0, interestPaise: 500 });
    expect(entryBody(entry({ kind: 'OUT', bags: '80', vehicleNo: 'GJ07AB1234', amount: '9' }))).toEqual({ kind: 'OUT', onDate: TODAY, bags: 80, vehicleNo: 'GJ07AB1234' });
  });

  it('after it is kept, the kind, the date and the vehicle stay', () => {
    const d = entry({ kind: 'OUT', onDate: '2026-12-01', bags: '80', vehicleNo: 'GJ07', amount: '1', interest: '2', note: 'n' });
    expect(nextEntry(d)).toEqual({ kind: 'OUT', onDate: '2026-12-01', vehicleNo: 'GJ07', bags: '', amount: '', interest: '', note: '' });
  });
});

describe('the lot screen', () => {
  it('offers a bill from one bag: 10 in and none out bills only at season end', () => {
    const l = { rentDelivered: { paise: 0, bags: 0 }, rentSeasonEnd: { paise: 90000, bags: 10 } };
    expect([billBags(l, 'DELIVERED'), billBags(l, 'SEASON_END')]).toEqual([0, 10]);
  });

  it('voids only with an answer of 3 characters or more', () => {
    expect([voidReason('ab'), voidReason('  ab  '), voidReason(null), voidReason(' Wrong lot ')]).toEqual([null, null, null, 'Wrong lot']);
  });

  it('names the statement after the lot number', () => {
    expect(statementFileName('WHL/2627/12')).toBe('WHL-2627-12.pdf');
    expect(statementFileName('Lot 4 (A)')).toBe('Lot-4--A-.pdf');
  });
});
