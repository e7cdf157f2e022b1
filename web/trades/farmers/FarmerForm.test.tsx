import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const cloud = vi.hoisted(() => ({ createContact: vi.fn(), setPayoutAccount: vi.fn(), online: true }));
vi.mock('../../cloud/endpoints/contacts', () => ({ createContact: cloud.createContact, setPayoutAccount: cloud.setPayoutAccount }));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => cloud.online }));

import { ACCOUNT_NOT_SAVED, FarmerForm } from './FarmerForm';
import { pending } from '../../cloud/localdb';

afterEach(() => { cleanup(); vi.clearAllMocks(); cloud.online = true; });

const type = (name: string, value: string) => fireEvent.change(document.querySelector(`[name="farmer-${name}"]`)!, { target: { value } });

describe('FarmerForm', () => {
  it('a refused account number still hands back the saved farmer, with the message', async () => {
    cloud.createContact.mockResolvedValue({ id: 'c1', displayName: 'Ramesh', type: 'VENDOR' });
    cloud.setPayoutAccount.mockRejectedValue(new Error('Account number refused'));
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const onDone = vi.fn();
    render(<FarmerForm name="Ramesh" onDone={onDone} onClose={() => {}} />);
    type('account', '123456789012');
    type('ifsc', 'sbin0001234');
    expect((document.querySelector('[name="farmer-ifsc"]') as HTMLInputElement).value).toBe('SBIN0001234');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith(expect.objectContaining({ id: 'c1' })));
    expect(cloud.setPayoutAccount).toHaveBeenCalledWith('c1', { accountNumber: '123456789012' });
    expect(alert).toHaveBeenCalledWith(ACCOUNT_NOT_SAVED);
    expect(cloud.createContact.mock.calls[0][0]).not.toHaveProperty('accountNumber');
  });
  it('offline, the farmer becomes a pending local supplier at once and the account field is shut', async () => {
    cloud.online = false;
    const onDone = vi.fn();
    render(<FarmerForm name="Suresh" onDone={onDone} onClose={() => {}} />);
    expect(document.querySelector('[name="farmer-account"]')).toHaveProperty('disabled', true);
    type('village', 'Rampur');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(cloud.createContact).not.toHaveBeenCalled();
    const rows = await pending('contacts');
    expect(rows).toEqual([expect.objectContaining({ displayName: 'Suresh', type: 'VENDOR', billingAddress: { city: 'Rampur' } })]);
  });
  it('a failed create keeps the fields and shows the reason', async () => {
    cloud.createContact.mockRejectedValue(new Error('Name taken'));
    render(<FarmerForm name="Ramesh" onDone={() => {}} onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Name taken');
    expect((document.querySelector('[name="farmer-name"]') as HTMLInputElement).value).toBe('Ramesh');
  });
});
