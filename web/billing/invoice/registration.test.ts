import { describe, expect, it } from 'vitest';
import { registrationRules, type RegistrationInput } from './shopRules';

const base: RegistrationInput = {
  reason: null, isNew: true, shopState: '24', placeOfSupply: '24', goodsLines: 1, businessName: 'Shah Traders', lapsedOn: null, billDay: '2026-12-15', date: (d) => d,
};
const ANOTHER_STATE = 'Goods sold to another state need a GST registration from the first rupee (CGST Act s.24(i)). Register now.';

describe('the shop\'s GST registration on a bill', () => {
  it.each<[string, Partial<RegistrationInput>, string[], boolean]>([
    ['a registered shop billing in its state', {}, [], false],
    ['a registered shop billing another state', { placeOfSupply: '27' }, [], false],
    ['a composition shop billing another state', { reason: 'composition', placeOfSupply: '27' },
      ['No GST on this bill.', 'Shah Traders is a composition dealer, so by law it issues a Bill of Supply and cannot charge GST.'], false],
    ['an unregistered shop selling goods to another state', { reason: 'unregistered', placeOfSupply: '27', businessName: '' },
      [ANOTHER_STATE, 'No GST on this bill.', 'Your shop has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.'], true],
    ['an unregistered shop selling goods in its own state', { reason: 'unregistered' },
      ['No GST on this bill.', 'Shah Traders has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.'], true],
    ['an unregistered shop\'s older bill to another state', { reason: 'unregistered', placeOfSupply: '27', isNew: false },
      ['No GST on this bill.', 'Shah Traders has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.'], true],
    ['an unregistered shop selling only services to another state', { reason: 'unregistered', placeOfSupply: '27', goodsLines: 0 },
      ['No GST on this bill.', 'Shah Traders has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.'], true],
  ])('%s', (_name, change, notes, link) => {
    expect(registrationRules({ ...base, ...change })).toEqual({ notes, gstinLink: link });
  });

  it('a composition option that lapsed this financial year is noted, one that lapsed last year is not', () => {
    expect(registrationRules({ ...base, lapsedOn: '2026-06-10' }).notes[0]).toMatch(/^Your turnover went over the composition limit on 2026-06-10\./);
    expect(registrationRules({ ...base, lapsedOn: '2026-03-31' }).notes).toEqual([]);
  });
});
