import { describe, expect, it } from 'vitest';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { dropItemDerived, financerSuggestions, keepLineFields, lineTradeDefaults, markWarrantyEdited, onlyFinish, vehicleRegNos } from './docFields';
import { keptVehicleList, vehicleListKey } from './vehicleList';

const field = (key: string): TradeFieldDef => ({ key, level: 'line', type: 'text', label: [key, key, key] });
const LINE = ['partNo', 'warrantyTill', 'finish', 'coverSqft', 'serialNote'].map(field);

describe('trade fields on documents', () => {
  it('financer names typed in different cases and blanks are one name, shown in their most used spelling, most used first', () => {
    expect(financerSuggestions(['ABC ', 'abc', 'ABC', 'Shri  Ram Finance', 'shri ram finance', 'Shri Ram Finance', 'Zed'])).toEqual(['ABC', 'Shri Ram Finance', 'Zed']);
  });

  it('registration numbers: saved ones first, then earlier bills, upper case, no repeats, at most 8', () => {
    expect(vehicleRegNos({ vehicleNos: 'gj01ab1234, GJ 01 AB 1234;mh12x9\n' }, [{ vehicleRegNo: 'mh12x9' }, { vehicleRegNo: 'ka05z1' }, null]))
      .toEqual(['GJ01AB1234', 'MH12X9', 'KA05Z1']);
    expect(vehicleRegNos({ vehicleNos: Array.from({ length: 12 }, (_, i) => `R${i}`).join(',') }, [])).toHaveLength(8);
  });

  it('changing a line\'s item drops the old part number and warranty before the new item fills its own', () => {
    const old = { partNo: 'OLD-1', warrantyTill: '2027-01-15', warrantyMonths: 12, warrantyAuto: true, serialNote: 'kept' };
    const cleared = dropItemDerived(old);
    expect(cleared).toEqual({ serialNote: 'kept' });
    const filled = lineTradeDefaults(LINE, { autoPart: { partNo: 'bp-77', warrantyMonths: 6 } }, '2026-08-31', cleared);
    expect(filled).toEqual({ serialNote: 'kept', partNo: 'BP-77', warrantyMonths: 6, warrantyAuto: true, warrantyTill: '2027-02-28' });
    // A hand-edited warranty no longer follows the item.
    const edited = markWarrantyEdited(filled, { ...filled, warrantyTill: '2027-06-30' });
    expect(edited.warrantyAuto).toBe(false);
    expect(lineTradeDefaults(LINE, { autoPart: { warrantyMonths: 6 } }, '2026-09-01', edited)).toBe(edited);
  });

  it('only the plan\'s line fields stay; one finish is filled only when the item offers exactly one', () => {
    expect(keepLineFields({ partNo: 'X', lensType: 'bifocal' }, LINE)).toEqual({ partNo: 'X' });
    expect(keepLineFields({ lensType: 'bifocal' }, LINE)).toBeUndefined();
    expect([onlyFinish('Matt'), onlyFinish('Matt / Gloss'), onlyFinish('Matt or matt'), onlyFinish('')]).toEqual(['Matt', null, null, null]);
  });

  it('the vehicle list is kept per shop', () => {
    localStorage.setItem(vehicleListKey('shopA'), JSON.stringify([{ id: 'v1', level: 'MAKE', name: 'Hero' }, { level: 'BAD', name: 'x' }]));
    expect(keptVehicleList('shopA').map((e) => e.name)).toEqual(['Hero']);
    expect(keptVehicleList('shopB')).toEqual([]);
    expect(vehicleListKey('shopA')).not.toBe(vehicleListKey('shopB'));
  });
});
