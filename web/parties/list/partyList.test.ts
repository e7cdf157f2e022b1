import { describe, expect, it } from 'vitest';
import { filterParties } from '../../cloud/filters/listFilters';
import { collectionNote, collectionTrendText, initialsOf, pagerPages, partyPlaceText, partyServerId } from './partyList';

describe('the customer list rules', () => {
  it('gives a cloud id only to rows the cloud has', () => {
    expect(partyServerId({ id: 'l1', serverId: 'ct_1', _sync: 'pending' })).toBe('ct_1');
    expect(partyServerId({ id: 'ct_2' })).toBe('ct_2');
    expect(partyServerId({ id: 'ct_3', _sync: 'synced' })).toBe('ct_3');
    expect(partyServerId({ id: 'l4', _sync: 'pending' })).toBeNull();
  });

  it('writes the place and the initials', () => {
    expect(partyPlaceText({ id: 'a', billingAddress: { city: ' Surat ' }, stateCode: '24' })).toBe('Surat, Gujarat');
    expect(partyPlaceText({ id: 'a' })).toBe('—');
    expect(initialsOf('shree ganesh stores')).toBe('SG');
    expect(initialsOf('  ')).toBe('·');
  });

  it.each([
    [7, [1, 2, 3, 4, 5]],
    [3, [1, 2, 3]],
    [1, []],
  ])('with %d pages shows %j', (pages, want) => expect(pagerPages(pages)).toEqual(want));

  it('compares the collection days only over enough payments', () => {
    expect(collectionTrendText(12, 15)).toBe('3 days faster than last period');
    expect(collectionTrendText(16, 15)).toBe('1 day slower than last period');
    expect(collectionTrendText(9, 9)).toBe('same as last period');
    const s = { avgCollectionDays: 12, collectionSampleCount: 4, priorAvgCollectionDays: 15, priorCollectionSampleCount: 3 };
    expect(collectionNote(s)).toBe('3 days faster than last period');
    expect(collectionNote({ ...s, priorCollectionSampleCount: 2 })).toBe('over 4 payments — too few to compare');
    expect(collectionNote({ ...s, collectionSampleCount: 0 })).toBe('no payments in this period yet');
    expect(collectionNote(null)).toBe('days to get paid');
  });

  it('finds a party by part of its phone or a lower-case GSTIN, and keeps both-type parties on each side', () => {
    const rows = [
      { id: '1', displayName: 'Kavya Caterers', phone: '9825011122', type: 'CUSTOMER', gstin: '24AAPFU0939F1ZV' },
      { id: '2', displayName: 'Balaji Suppliers', type: 'VENDOR' },
      { id: '3', displayName: 'Both Ways', type: 'BOTH' },
    ];
    expect(filterParties(rows, '50111', 'CUSTOMER')?.map((r) => r.id)).toEqual(['1']);
    expect(filterParties(rows, '24aapfu', 'CUSTOMER')?.map((r) => r.id)).toEqual(['1']);
    expect(filterParties(rows, '', 'CUSTOMER')?.map((r) => r.id)).toEqual(['3', '1']);
    expect(filterParties(rows, '', 'VENDOR')?.map((r) => r.id)).toEqual(['2', '3']);
  });
});
