import { describe, expect, it } from 'vitest';
import { FIELD_PATTERNS, luhnOk, type PatternName } from './fieldPatterns';
import { TRADE_FIELDS_BY_LEVEL, fieldOnDoc, matchesFieldPattern, tradeField } from './fieldSchema';
import { TRADE_PROFILES } from './tradeProfile';
import { PROFILE_LIST_KEYS } from './profileTypes';
import { FIELD_LEVELS } from './fieldTypes';
import { FEATURE_TOGGLES } from './featureToggles';

const CASES: Record<PatternName, { good: string[]; bad: string[] }> = {
  A: { good: ['GJ 01 AB 1234', 'GJ01AB1234', 'MH12DE1', '22 BH 1234 AA', '22BH1234A', 'NEW', 'APPLIED FOR', 'GJ 01 (APPLIED FOR)', 'DL 3 C 12'],
    bad: ['gj 01 ab 1234', 'GJ 01 AB 12345', 'G 01 AB 1234', '22 BH 123 AA', 'new', ''] },
  B: { good: ['ABCDE1234F'], bad: ['ABCD1234F', 'abcde1234f', 'ABCDE12345', 'ABCDE1234FG'] },
  C: { good: ['1234', '0000'], bad: ['123', '12345', '12a4'] },
  D: { good: ['490154203237518'], bad: ['49015420323751', '4901542032375180', '49015420323751X'] },
  E: { good: ['1', '12345678', '1500.5', '1500.50'], bad: ['123456789', '1.234', '-5', '1,500', '.5'] },
  F: { good: ['-1.25', '+2', '0', '10.5', '-0.75'], bad: ['-1.255', '123', '1.', '--1', '+-1'] },
  G: { good: ['22K', '925', '18K', '99.9'], bad: ['22k', '22 K', '12345678901'] },
  H: { good: ['10.250', '0.5', '12345', '12345.123'], bad: ['123456', '1.2345', '-1', '10,25'] },
  I: { good: ['2', '2.5', '100', '100.25'], bad: ['1000', '2.555', '-2'] },
  J: { good: ['1200.5', '1', '0.5', '1234567.99'], bad: ['0', '0.00', '00', '0.0', '12345678', '1.234'] },
  K: { good: ['5', '12.5', '99.99'], bad: ['100', '5.555'] },
  L: { good: ['123456789', '123456789.12', '0'], bad: ['1234567890', '1.123'] },
  M: { good: ['AB12CD', '123456'], bad: ['AB12C', 'AB12CDE', 'ab12cd', 'AB 2CD'] },
  N: { good: ['T-102', 'A', 'R12/4 B.5'], bad: ['-T102', ' T102', 't102', 'T#1', 'A'.repeat(31)] },
  O: { good: ['978-93-5300-000-0', '9789353000000', '81-7525-766-0', '817525766X', '81 7525 766 X'], bad: ['978-93-5300-000', '81752576X6', '97893530000001'] },
  P: { good: ['2.5', '1234', '1234.56'], bad: ['12345', '2.555'] },
  Q: { good: ['6500', '6500.25', '12345.67'], bad: ['123456', '6500.255'] },
  R: { good: ['1234567', '950.5'], bad: ['12345678', '950.555'] },
  S: { good: ['9876543210', '+919876543210', '0919876543210'], bad: ['98765', '98765-43210', '+91 98765 43210', '12345678901234'] },
};

describe('field patterns', () => {
  for (const [name, { good, bad }] of Object.entries(CASES) as [PatternName, { good: string[]; bad: string[] }][]) {
    it(`pattern ${name} takes the good values and refuses the bad`, () => {
      const re = FIELD_PATTERNS[name];
      expect(good.filter((v) => !re.test(v))).toEqual([]);
      expect(bad.filter((v) => re.test(v))).toEqual([]);
    });
  }

  it('the Luhn check passes real IMEIs and catches one wrong digit', () => {
    expect(luhnOk('490154203237518')).toBe(true);
    expect(luhnOk('490154203237519')).toBe(false);
    expect(luhnOk('35-209900-176148-1')).toBe(false);
  });

  it('a field with no pattern takes any text; one with a pattern follows it', () => {
    expect(matchesFieldPattern(tradeField('header', 'vehicleMake')!, '@@ anything')).toBe(true);
    expect(matchesFieldPattern(tradeField('line', 'areaSqft')!, '0.00')).toBe(false);
    expect(matchesFieldPattern(tradeField('enrolment', 'guardianPhone')!, '98765 43210')).toBe(false);
  });
});

describe('the field table', () => {
  it('has every level complete', () => {
    const counts = Object.fromEntries(FIELD_LEVELS.map((l) => [l, TRADE_FIELDS_BY_LEVEL[l].length]));
    expect(counts).toEqual({ header: 75, line: 55, item: 50, party: 46, enrolment: 13, purchaseHeader: 4, purchaseLine: 6 });
    for (const l of FIELD_LEVELS) {
      const keys = TRADE_FIELDS_BY_LEVEL[l].map((f) => f.key);
      expect(new Set(keys).size, `duplicate key at ${l}`).toBe(keys.length);
    }
  });

  it('keeps the same key apart per level', () => {
    expect(tradeField('header', 'metal')).toBeNull();
    expect(tradeField('line', 'metal')?.options?.map(([v]) => v)).toEqual(['GOLD', 'SILVER', 'PLATINUM']);
    expect(tradeField('purchaseLine', 'netWt')?.label[0]).toBe('Net weight of one piece (g)');
    expect(tradeField('line', 'netWt')?.label[0]).toBe('Net weight (g)');
    expect(tradeField('party', 'agentName')?.party).toBe('supplier');
  });

  it('fields kept on the record itself say where, and are never tradeFields values', () => {
    const stored = FIELD_LEVELS.flatMap((l) => TRADE_FIELDS_BY_LEVEL[l]).filter((f) => f.store).map((f) => `${f.level}.${f.key}=${f.store}`);
    expect(stored).toEqual([
      'header.patientName=column:patientName', 'header.patientAge=column:patientAge', 'header.doctorName=column:doctorName',
      'header.doctorRegNo=column:doctorRegNo', 'party.isMechanic=tag:mechanic', 'party.isMason=tag:mason',
      'party.priceListId=column:priceListId',
    ]);
  });

  it('documents: a missing list means invoice only', () => {
    expect(fieldOnDoc(tradeField('line', 'partNo')!, 'quotation')).toBe(true);
    expect(fieldOnDoc(tradeField('line', 'warrantyTill')!, 'challan')).toBe(false);
    expect(fieldOnDoc(tradeField('item', 'rack')!, 'invoice')).toBe(true);
    expect(fieldOnDoc(tradeField('item', 'rack')!, 'quotation')).toBe(false);
  });

  it('the read-only amounts are worked out by the system; the old item value is also hidden', () => {
    expect(tradeField('header', 'oldItemPaise')).toMatchObject({ readOnly: true, hidden: true });
    expect(tradeField('header', 'oldValuePaise')).toMatchObject({ readOnly: true });
    expect(tradeField('header', 'oldValuePaise')?.hidden).toBeUndefined();
  });
});

describe('the tables name only what exists', () => {
  const PRODUCT_COLUMNS = new Set(['brand', 'saltComposition', 'drugSchedule', 'articleNo', 'season', 'gender', 'autoPart.*']);
  const LEVEL_KEYS = ['header', 'line', 'item', 'party', 'purchaseHeader', 'purchaseLine', 'enrolment'] as const;

  it('every field a profile or section lists is in the schema', () => {
    const missing: string[] = [];
    for (const [trade, p] of Object.entries(TRADE_PROFILES)) {
      const parts = [['base', p], ...Object.entries(p.sections)] as const;
      for (const [where, part] of parts) {
        for (const level of LEVEL_KEYS) {
          for (const key of (part as Record<string, readonly string[] | undefined>)[level] ?? []) {
            if (level === 'item' && PRODUCT_COLUMNS.has(key)) continue;
            if (!tradeField(level, key)) missing.push(`${trade}/${where}: ${level}.${key}`);
          }
        }
      }
    }
    expect(missing).toEqual([]);
  });

  it('every toggle gates fields that exist', () => {
    const missing = [...FEATURE_TOGGLES.values()].flatMap((t) => (t.fields ?? []).filter((ref) => {
      const [level, key] = ref.split('.');
      return !tradeField(level, key);
    }));
    expect(missing).toEqual([]);
  });

  it('merged lists hold no duplicates', () => {
    for (const [trade, p] of Object.entries(TRADE_PROFILES)) {
      for (const k of PROFILE_LIST_KEYS) {
        const list = p[k] as readonly unknown[];
        expect(new Set(list).size, `${trade}.${k}`).toBe(list.length);
      }
    }
  });
});
