import { describe, expect, it } from 'vitest';
import { bardanaMillis, moistureOk, netFromTare, parseLotTag, sampleCutOk, tareProblem } from './lotRules';

describe('tare', () => {
  it.each([
    [12, 500, 'QTL', 60], [3, 333, 'KG', 999], [1, 1, 'QTL', 0], [1, 50, 'QTL', 1], [2, 5000, 'TON', 10], [1, 1, 'NOS', null], [1.5, 10, 'KGS', null],
  ] as const)('%i bags of %i g in %s weigh %s thousandths', (bags, tare, unit, want) => expect(bardanaMillis(bags, tare, unit)).toBe(want));
  it('12 bags of 500 g on 21.5 quintals nets 21.44', () => expect(netFromTare('500', '12', '21.5', 'QTL')).toEqual({ net: '21.44', bardana: '0.06' }));
  it.each([
    ['', '12', '', 'NOS', null], ['0', '', '', 'NOS', null],
    ['12.5', '12', '21.5', 'QTL', 'The tare is whole grams a bag, up to 5000'], ['-3', '12', '21.5', 'QTL', 'The tare is whole grams a bag, up to 5000'],
    ['5001', '12', '21.5', 'QTL', 'The tare is whole grams a bag, up to 5000'], ['5000', '1', '21.5', 'QTL', null],
    ['500', '12', '21.5', 'NOS', 'A tare works for produce weighed in kg or quintals'], ['500', '2', '21.5', 'MTS', null],
    ['500', '', '21.5', 'QTL', 'Type the number of bags: the tare is taken per bag'], ['500', '2.5', '21.5', 'QTL', 'Type the number of bags: the tare is taken per bag'],
    ['500', '12', '', 'QTL', 'Type the gross weight: the net is the gross less the bags'],
    ['500', '12', '0.06', 'QTL', 'The bags weigh as much as the gross weight or more: check the tare'], ['500', '12', '0.061', 'QTL', null],
  ] as const)('tare %j bags %j gross %j in %s: %s', (tare, bags, gross, unit, want) => expect(tareProblem(tare, bags, gross, unit)).toBe(want));
});

describe('lot tags and quality fields', () => {
  const id = '0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b';
  it.each([
    [id, id], [`  ${id.toUpperCase()} `, id], [`QUORVEL://MANDI/LOT/${id.toUpperCase()}`, id], [`quorvel://mandi/lot/${id}`, id],
    [id.replace('-3b4d', '-3b 4d'), null], ['quorvel://mandi/lot/', null], ['12', null],
  ])('%j reads as %j', (text, want) => expect(parseLotTag(text)).toBe(want));
  it('moisture and sample cut', () => {
    expect(['', '12.5', '100', '100.0', '7'].every(moistureOk)).toBe(true);
    expect(['100.5', '101', '12.55', '-1'].some(moistureOk)).toBe(false);
    expect([sampleCutOk('2.5', '21.5'), sampleCutOk('21.501', '21.5'), sampleCutOk('5', 'x'), sampleCutOk('1.2345', '10')]).toEqual([true, false, true, false]);
  });
});
