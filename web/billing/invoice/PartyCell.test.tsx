import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { resetLocalDbForTests } from '../../cloud/localdb';
import { PartyCell } from './PartyCell';

const cell = (canAdd: boolean, onCustomer = vi.fn()) => (
  <PartyCell customer={null} onCustomer={onCustomer} online={false} shopState="24" canAdd={canAdd} canEdit={false}
    owes={null} showOwes={false} onError={vi.fn()} noPlace={false} />
);

beforeEach(async () => { await resetLocalDbForTests(); fakeFetch(() => failure(404, 'Not here')); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('a new customer from the bill', () => {
  it('is offered only with the right to add parties', () => {
    render(cell(false));
    expect(screen.queryByRole('button', { name: '+ New customer' })).toBeNull();
  });

  it('opens the side panel, and the party saved there becomes the bill\'s customer', async () => {
    const onCustomer = vi.fn();
    render(cell(true, onCustomer));
    fireEvent.click(screen.getByRole('button', { name: '+ New customer' }));
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'Kiran Traders' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save and use' }));
    await waitFor(() => expect(onCustomer).toHaveBeenCalled());
    expect(onCustomer.mock.calls[0][0]).toMatchObject({ displayName: 'Kiran Traders', type: 'CUSTOMER', stateCode: '24' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
