// The item form's rules: the layout by trade, multi-rate questions, sizes and photos.
import { describe, expect, it } from 'vitest';
import type { GstQuestion } from '../../cloud/cache/shopLookups';
import { EMPTY_PROFILE, type TradeProfile } from '../../trades/profileTypes';
import {
  askCaPart, autoVariant, dishDefaults, garmentDefaultUnit, hsnTooShort, itemFormPlan, openRateQuestion, packedLooseTwin,
  rateChoiceRuleFor, rateCorrectionNote, stripUnitDefault, suggestStrip, unitChoices, variantAxesTitle,
} from './formPlan';
import { guessAnswerFromName, guessListedDrug, isCodeShape, ratesWithOwn } from './gstRates';
import { decodedSize, gridProblem, safeImageSrc, scaledSize, sortSizes, splitSizeList } from '../sizes';

const rule = (kind: 'HSN' | 'SAC', prefix: string, variants: string[], except: string[] = []): GstQuestion =>
  ({ kind, prefix, except, options: variants.map((v) => ({ variant: v, rateBps: 500 })) });

describe('the item form plan', () => {
  const profile: TradeProfile = {
    ...EMPTY_PROFILE, itemBlocks: ['barcode', 'mrp', 'batch', 'variants', 'cess'], labelFields: ['mrp'],
    item: ['brand', 'season', 'autoPart.partNo', 'warrantyMonths'], units: ['PCS', 'MTR'], gstSlabsBps: [500, 1800],
  };
  const plan = (trade: string, on: string[], barcode: boolean | null = null, prefs: string[] = []) =>
    itemFormPlan({ ready: true, trade, profile, fieldOn: (r) => on.includes(r), prefOn: (k) => prefs.includes(k) }, barcode);

  it('offers blocks on, under more, or not at all', () => {
    const p = plan('garments', ['item.batch']);
    expect([p.barcode, p.pricing, p.batch, p.variants, p.serial, p.cess, p.stockRule]).toEqual([true, 'on', 'on', 'more', 'off', 'off', 'off']);
    expect(p.batchDefault).toBe(false);
    expect(plan('garments', ['item.batch'], null, ['item.batch']).batchDefault).toBe(true);
    expect(plan('garments', ['item.batch'], false).barcode).toBe(false);
    // Brand is its own column unless the spare-part block, which carries one, shows.
    const garments = itemFormPlan({ ready: true, trade: 'garments', profile: { ...profile, item: ['brand', 'season', 'warrantyMonths'] }, fieldOn: () => false, prefOn: () => false });
    expect([garments.columns.brand, garments.fields]).toEqual([true, ['warrantyMonths']]);
    expect(plan('garments', ['item.batch']).columns.brand).toBe(false);
  });

  it('leaves brand and the warranty field out for auto parts', () => {
    const p = plan('automobile', []);
    expect(p.columns.brand).toBe(false);
    expect(p.autoPart).toBe(true);
    expect(p.fields).not.toContain('warrantyMonths');
  });

  it('is empty before the trade is read', () => {
    const p = itemFormPlan({ ready: false, trade: 'garments', profile, fieldOn: () => true, prefOn: () => true });
    expect([p.barcode, p.batch, p.units]).toEqual([false, 'off', []]);
  });

  it('names the axes', () => {
    expect(variantAxesTitle({ axes: null }, 'en')).toEqual({ first: 'Size', second: 'Colour', title: 'Sizes & colours' });
    expect(variantAxesTitle({ axes: ['Portion', null] }, 'en')).toEqual({ first: 'Portion', second: null, title: 'Portion' });
  });

  it('adds at most four units of the shop to the trade units', () => {
    expect(unitChoices(['PCS'], ['pcs', 'box', 'Doz', 'set', 'pair', 'bag'])).toEqual(['PCS', 'BOX', 'DOZ', 'SET', 'PAIR']);
  });

  it.each([
    ['Cotton shirting 58 inch', '', 'MTR'], ['Kurta', '5208', 'MTR'], ['Kurta', '6211', 'PCS'], ['Suitings', '', 'PCS'],
    ['सूती कपड़ा', '', 'MTR'], ['Silk fabric per metre', '', 'MTR'],
  ])('a garment named %s with HSN %s is sold in %s', (name, hsn, unit) => {
    expect(garmentDefaultUnit(hsn, name)).toBe(unit);
  });

  it('gives restaurant dishes their defaults only when new and bare', () => {
    expect(dishDefaults('restaurant', false, {})).toEqual({ hsnCode: '996331', gstRateBps: 500 });
    expect(dishDefaults('restaurant', false, { purchasePricePaise: 1000 })).toBeNull();
    expect(dishDefaults('restaurant', true, {})).toBeNull();
    expect(dishDefaults('kirana', false, {})).toBeNull();
  });
});

describe('multi-rate codes', () => {
  const rules = [rule('HSN', '1006', ['packed', 'loose']), rule('HSN', '100630', ['a', 'b'], ['10063090']), rule('SAC', '9963', ['default', 'x'])];

  it.each([
    ['10063010', '100630'], ['10063090', null], ['1006', '1006'], ['99631', '9963'], ['9963', '9963'], ['0401', null],
  ])('code %s meets rule %s', (code, prefix) => {
    expect(rateChoiceRuleFor(rules, code)?.prefix ?? null).toBe(prefix);
  });

  it('matches a code of 99 against service rules only', () => {
    expect(rateChoiceRuleFor([rule('HSN', '99', ['a', 'b'])], '9963')).toBeNull();
  });

  it('closes the question once a listed answer is chosen, and knows the twin', () => {
    expect(openRateQuestion(rules, { hsnCode: '1006', gstVariant: 'packed' })).toBeNull();
    expect(openRateQuestion(rules, { hsnCode: '1006', gstVariant: 'other' })?.prefix).toBe('1006');
    expect(packedLooseTwin(rules[0]!, 'packed')).toMatchObject({ option: { variant: 'loose' }, word: 'loose' });
    expect(packedLooseTwin(rules[1]!, 'a')).toBeNull();
  });

  it('lets a motor-spares shop answer tyres and cycle parts itself', () => {
    expect(autoVariant('automobile', '40111010', rule('HSN', '4011', ['default', 'bicycle']))).toBe('default');
    expect(autoVariant('automobile', '8507', rule('HSN', '8507', ['default', 'x']))).toBeNull();
    expect(autoVariant('kirana', '4011', rule('HSN', '4011', ['default', 'bicycle']))).toBeNull();
  });

  it.each([['12345', 6, true], ['123456', 6, false], ['', 6, false], ['1234', 4, false]] as const)(
    'HSN %s in a shop needing %s digits is too short: %s', (code, digits, short) => {
      expect(hsnTooShort(code, digits)).toBe(short);
    });

  it('sends a CA question of three letters or more, cut to 500', () => {
    expect(askCaPart({ reason: ' ab ' })).toBeUndefined();
    expect(askCaPart({ reason: 'x'.repeat(600), rate: 1200 })).toEqual({ askCa: { reason: 'x'.repeat(500), rateBps: 1200 } });
  });

  it('notes a corrected rate and a CA question together', () => {
    expect(rateCorrectionNote({ kind: 'HSN', code: '1006', to: 500 }, true)).toBe(
      'HSN 1006 is 5% by law — set to 5%. Your CA will see your question. The item stays at 5% until they answer.');
    expect(rateCorrectionNote(null, true)).toBe('Your CA will see your question. The item stays at the legal rate until they answer.');
    expect(rateCorrectionNote(null, false)).toBe('');
  });
});

describe("a chemist's strip", () => {
  it.each([
    ['pharmacy', false, [], true],
    ['pharmacy', false, [{ unit: 'strip ' }], false],
    ['pharmacy', true, [], false],
    ['kirana', false, [], false],
  ] as const)('%s, editing %s, rows %j: offered %s', (trade, editing, rows, offered) => {
    expect(suggestStrip(trade, editing, rows)).toBe(offered);
  });
  it('takes tablets as the base unit only when the shop has TAB', () => {
    expect(stripUnitDefault(['PCS', 'tab'])).toEqual({ base: 'TAB', unit: 'STRIP', factor: '10' });
    expect(stripUnitDefault(['PCS', 'STRIP'])).toEqual({ base: 'PCS', unit: 'STRIP', factor: '10' });
  });
});

describe('rate helpers', () => {
  it.each([['Inj. Risdiplam 60mg', 'Risdiplam'], ['Risd', null], ['Daratumumab subcutaneous 1800 mg', 'Daratumumab subcutaneous']])(
    'the name %s names the listed drug %s', (name, drug) => { expect(guessListedDrug(name)).toBe(drug); });

  it('adds an own rate among the slabs', () => {
    expect(ratesWithOwn(1200)).toEqual([0, 25, 150, 300, 500, 1200, 1800, 4000]);
    expect(ratesWithOwn(500)).toEqual([0, 25, 150, 300, 500, 1800, 4000]);
  });

  it.each([['9983', true], ['998719', true], ['99831', false], ['99871912', false]])('%s has a code shape: %s', (c, ok) => {
    expect(isCodeShape(c)).toBe(ok);
  });

  it('answers from the name only when one answer matches, short keywords as whole words', () => {
    const opts = [
      { variant: 'loose', label: 'Loose', rateBps: null, exempt: true, keywords: ['loose'] },
      { variant: 'packed', label: 'Packed', rateBps: 500, exempt: false, keywords: ['pkt', 'packed'] },
    ];
    expect(guessAnswerFromName(opts, 'Basmati rice 1 kg pkt')?.variant).toBe('packed');
    expect(guessAnswerFromName(opts, 'Basmati pktx')).toBeNull();
    expect(guessAnswerFromName(opts, 'Rice loose, packed')).toBeNull();
  });
});

describe('sizes and photos', () => {
  it('splits a typed list once per size in any case', () => {
    expect(splitSizeList('S, m;M\nL,, ')).toEqual(['S', 'm', 'L']);
  });

  it('orders sizes as people read them', () => {
    const order = ['XS', 'S', 'M', '2XL', '28', '30', '6 months', '2 years', 'Free size', ''];
    const shuffled = [...order].reverse().map((s) => ({ variantSize: s }));
    expect(sortSizes(shuffled).map((r) => r.variantSize)).toEqual(order);
  });

  it('keeps colours in the order they first came within a size', () => {
    const rows = [{ variantSize: 'M', variantColour: 'Navy' }, { variantSize: 'S', variantColour: 'White' }, { variantSize: 'S', variantColour: 'Navy' }];
    expect(sortSizes(rows).map((r) => `${r.variantSize}/${r.variantColour}`)).toEqual(['S/Navy', 'S/White', 'M/Navy']);
  });

  it.each([
    [true, 21, 0, 'At most 20 in one list.'], [true, 11, 10, 'At most 100 items in one press — make fewer at a time.'],
    [true, 10, 10, ''], [true, 0, 0, ''], [false, 3, 2, 'Making sizes and colours needs a connection.'],
  ])('online %s, %s sizes by %s colours: %s', (online, s, c, text) => {
    const list = (n: number) => Array.from({ length: n }, (_, i) => String(i));
    expect(gridProblem(online, list(s), list(c))).toBe(text);
  });

  it('shrinks a picture to 640 px on its longer side, never enlarging', () => {
    expect(scaledSize(4000, 3000)).toEqual({ width: 640, height: 480 });
    expect(scaledSize(300, 200)).toEqual({ width: 300, height: 200 });
    expect(scaledSize(10000, 5)).toEqual({ width: 640, height: 1 });
  });

  it('counts the bytes of a data URL', () => {
    expect(decodedSize(`data:image/jpeg;base64,${btoa('abcd')}`)).toBe(4);
    expect(decodedSize(`data:image/jpeg;base64,${btoa('abcde')}`)).toBe(5);
  });

  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', true], ['data:image/jpeg;base64,/9j/4AAQ', true], ['data:image/webp;base64,UklGRg==', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', false], ['data:text/html;base64,PGI+', false], ['javascript:alert(1)', false],
    ['https://elsewhere.example/x.png', false], ['//elsewhere.example/x.png', false], ['/images/p1.jpg', true],
    ['http://127.0.0.1:5175/images/p1.jpg', true], ['data:image/png;base64,abc"onerror=', false],
  ])('the picture source %s may be shown: %s', (src, ok) => {
    expect(safeImageSrc(src, 'http://127.0.0.1:5175') !== null).toBe(ok);
  });
});

describe('buying units handed to the item form', () => {
  it('adds only the units the item lacks, leaving an unknown rate for the user', async () => {
    const { blankForm, newUnitRow, withUnitRates } = await import('./itemForm');
    const f = { ...blankForm('2026-12-17'), unitRows: [{ ...newUnitRow('box', '12'), rate: '120' }] };
    const out = withUnitRates(f, [{ unit: 'BOX', factor: '10', ratePaise: 0 }, { unit: 'CTN', factor: '48', ratePaise: 0 }, { unit: 'PKT', factor: '6', ratePaise: 6000 }]);
    expect(out.unitRows.map((r) => [r.unit, r.factor, r.rate])).toEqual([['box', '12', '120'], ['CTN', '48', ''], ['PKT', '6', '60']]);
    expect(withUnitRates(f, undefined)).toBe(f);
  });
});
