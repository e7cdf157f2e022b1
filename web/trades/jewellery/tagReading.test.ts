import { describe, expect, it } from 'vitest';
import { ApiError } from '../../cloud/errors';
import { kycNoticeOf, readTagReply, tagLookupFailed } from './tagReading';

describe('the tag register\'s answers', () => {
  it('a sold tag is a warning and hands nothing over', () => {
    expect(readTagReply('T1', { tagNo: 'T1', status: 'sold', soldOnBill: 'INV-7', netWt: '4.100' }))
      .toEqual({ kind: 'sold', text: 'Tag T1 is already sold on bill INV-7.' });
  });

  it('a found tag hands over its weights and HUID, and says tag, tray, weight and HUID', () => {
    expect(readTagReply('T2', { tagNo: 'T2', status: 'IN_STOCK', productId: 'p9', tray: 'Tray 3', netWt: '4.100', grossWt: '4.600', stoneWt: '', huid: 'AB12CD' }))
      .toEqual({ kind: 'found', productId: 'p9', text: 'Tag T2 · Tray 3 · 4.100 g · HUID AB12CD',
        fields: { tagNo: 'T2', netWt: '4.100', grossWt: '4.600', stoneWt: null, huid: 'AB12CD' } });
    // A reply without its own number keeps the one asked.
    expect(readTagReply('T3', { netWt: 2 })).toMatchObject({ kind: 'found', text: 'Tag T3 · 2 g', fields: { tagNo: 'T3', netWt: '2' } });
  });

  it.each([
    [new ApiError(404, 'not found'), 'missing', 'Tag T4 is not in the tag register.'],
    [new ApiError(500, 'boom'), 'failed', 'Could not look up the tag. Check the connection.'],
    [new TypeError('Failed to fetch'), 'failed', 'Could not look up the tag. Check the connection.'],
  ])('a failed look-up (%s)', (e, kind, text) => expect(tagLookupFailed('T4', e)).toEqual({ kind, text }));

  it.each([
    [{ reached: true, idOnFile: true, message: 'PAN on file' }, { ok: true, text: 'PAN on file' }],
    [{ reached: true, idOnFile: false, message: 'No ID on file' }, { ok: false, text: 'No ID on file' }],
    [{ reached: false, idOnFile: true, message: 'x' }, null],
    [{ reached: true, message: '' }, null],
    [null, null],
  ])('the KYC answer %j', (reply, want) => expect(kycNoticeOf(reply)).toEqual(want));
});
