import { describe, expect, it } from 'vitest';
import { itcBlockReason, itcStatus } from './itc';

describe('input credit status', () => {
  it.each([
    [{ inputGstPaise: 0, vendorGstin: '24AAACB1234C1Z5' }, 'none'],
    [{ inputGstPaise: -5 }, 'none'],
    [{ inputGstPaise: 1800, itcBlockedClause: '17(5)(a)', vendorGstin: '24AAACB1234C1Z5' }, 'blocked'],
    [{ inputGstPaise: 1800, vendorGstin: '24AAACB1234C1Z5' }, 'eligible'],
    [{ inputGstPaise: 1800, vendorGstin: '  ' }, 'no_gstin'],
    [{ inputGstPaise: 1800 }, 'no_gstin'],
  ])('%j is %s', (row, want) => expect(itcStatus(row)).toBe(want));

  it('names the scheme, the owner\'s own choice, or the clause of the law', () => {
    const t = (s: string) => `<${s}>`;
    expect(itcBlockReason('scheme', t)).toBe('<Your shop is on the 5% scheme without input credit>');
    expect(itcBlockReason('owner', t)).toBe('<You marked this credit as not claimable>');
    expect(itcBlockReason('17(5)(b)(i)', t)).toBe('<Credit blocked by law (s.17(5))> · 17(5)(b)(i)');
  });
});
