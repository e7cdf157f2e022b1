import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { PartyFixAlert, partyFixOf } from './PartyFixAlert';

afterEach(cleanup);

describe('the party fix of a save error', () => {
  it.each<[string, string | null]>([
    ['Customer stateCode is required for GST', 'p-state'],
    ['BUYER STATE CODE missing', 'p-state'],
    ['The GSTIN is not valid (checksum)', 'p-gstin'],
    ['Save an email address first', 'p-email'],
    ['The party needs a mobile number', 'p-phone'],
    ['Invoices cannot be raised on vendor-only contacts', 'p-name'],
    ['Stock is short', null],
  ])('%s → %s', (error, field) => expect(partyFixOf(error)?.field ?? null).toBe(field));

  it('with a party chosen the shop words and the fix button show; without one the raw error does', () => {
    const { rerender } = render(<PartyFixAlert error="customer statecode is required" partyId="ct_1" />);
    expect(screen.getByRole('alert').textContent).toBe('This party has no state saved. GST needs it to choose CGST + SGST or IGST. Fix customer');
    expect(screen.getByRole('button', { name: 'Fix customer' })).toBeTruthy();
    rerender(<PartyFixAlert error="customer statecode is required" partyId={null} />);
    expect(screen.getByRole('alert').textContent).toBe('customer statecode is required');
    rerender(<PartyFixAlert error={null} partyId="ct_1" />);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
