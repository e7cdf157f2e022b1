import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import { CARD_CALLS, type CardCalls } from './cardsApi';
import { FilingStatusCard, PartyGroupsCard, ReminderConsentCard, consentBody } from './StandingCards';

afterEach(cleanup);

/** Every call refuses unless a test gives it an answer, so an unexpected ask shows. */
const callsWith = (over: Partial<CardCalls>): CardCalls => {
  const refuse = Object.fromEntries(Object.keys(CARD_CALLS).map((k) => [k, vi.fn(async () => { throw new Error(`asked ${k}`); })]));
  return { ...refuse, ...over } as unknown as CardCalls;
};

describe('before the connection or the first sync', () => {
  it.each([
    [false, 'ct_1', ['Groups needs a connection.', 'Consent needs a connection.', 'Checking GST filing needs a connection.']],
    [true, null, Array(3).fill('This party has not synced yet, so there is nothing more to show.')],
  ])('says so and asks nothing (online %s)', (online, cloudId, texts) => {
    const calls = callsWith({});
    render(<>
      <PartyGroupsCard cloudId={cloudId} online={online} calls={calls} />
      <ReminderConsentCard cloudId={cloudId} online={online} calls={calls} />
      <FilingStatusCard cloudId={cloudId} online={online} calls={calls} gstin="24AAACB1234F1Z5" tcsRateBps={null} supplier channelOn={async () => true} />
    </>);
    for (const t of texts) expect(screen.getAllByText(t).length).toBeGreaterThan(0);
    for (const fn of Object.values(calls)) expect(fn).not.toHaveBeenCalled();
  });
});

describe('the groups card', () => {
  it('shows one pill a group, or the empty text', async () => {
    render(<PartyGroupsCard cloudId="ct_1" online calls={callsWith({ listPartyGroups: async () => [{ id: 'g1', name: 'Wholesale buyers' }] })} />);
    expect(await screen.findByText('Wholesale buyers')).toBeTruthy();
    cleanup();
    render(<PartyGroupsCard cloudId="ct_1" online calls={callsWith({ listPartyGroups: async () => [] })} />);
    expect(await screen.findByText('In no group. Add them from the Groups tab.')).toBeTruthy();
  });
});

describe('the consent card', () => {
  it('agreeing names a legal basis; opting out does not', () => {
    expect(consentBody('sms', 'granted')).toEqual({ channel: 'sms', status: 'granted', source: 'manual_settings', legalBasis: 'customer_request' });
    expect(consentBody('sms', 'opted_out')).toEqual({ channel: 'sms', status: 'opted_out', source: 'manual_settings' });
  });

  it('disables the current choice, sends the other and reads again; a refused save and a refused read are worded', async () => {
    let consents = [{ channel: 'whatsapp', status: 'granted' }];
    const update = vi.fn(async (_id: string, b: { channel: string; status: string }) => { consents = [{ channel: b.channel, status: b.status }]; });
    const calls = callsWith({ getContactNotificationConsent: async () => consents, updateContactNotificationConsent: update, getPartyAlerts: async () => ({ transactionAlerts: false }) });
    render(<ReminderConsentCard cloudId="ct_1" online calls={calls} />);
    const row = await screen.findByTestId('consent-whatsapp');
    expect(row.textContent).toContain('· agreed');
    expect(screen.getByTestId('consent-sms').textContent).toContain('· not asked');
    const [agreed, out] = row.querySelectorAll('button');
    expect(agreed.disabled).toBe(true);
    fireEvent.click(out);
    await waitFor(() => expect(screen.getByTestId('consent-whatsapp').textContent).toContain('· said no'));
    expect(update).toHaveBeenCalledWith('ct_1', { channel: 'whatsapp', status: 'opted_out', source: 'manual_settings' });
    expect(screen.getByRole('switch')).toBeTruthy();
    update.mockRejectedValueOnce(new ApiError(403, 'forbidden'));
    fireEvent.click(screen.getByTestId('consent-sms').querySelector('button')!);
    expect((await screen.findByRole('alert')).textContent).toBe('Not available for your account or shop.');
    cleanup();
    render(<ReminderConsentCard cloudId="ct_1" online calls={callsWith({ getContactNotificationConsent: async () => { throw new ApiError(403, 'no'); } })} />);
    expect((await screen.findByRole('alert')).textContent).toMatch(/^Not available for your account or shop — it needs the Compliance Centre/);
    expect(screen.queryByRole('switch')).toBeNull();
  }, 20_000);

  it('turns sale and payment alerts on and shows them as read again', async () => {
    let on = false;
    const set = vi.fn(async (_id: string, v: boolean) => { on = v; });
    render(<ReminderConsentCard cloudId="ct_1" online calls={callsWith({ getContactNotificationConsent: async () => [], getPartyAlerts: async () => ({ transactionAlerts: on }), setPartyAlerts: set })} />);
    const sw = await screen.findByRole('switch');
    fireEvent.click(sw);
    await waitFor(() => expect((screen.getByRole('switch') as HTMLInputElement).checked).toBe(true));
    expect(set).toHaveBeenCalledWith('ct_1', true);
  }, 20_000);
});

describe('the filing card', () => {
  it('checks, then checks again asking a refresh, with the badge and the credit warning', async () => {
    const get = vi.fn(async () => ({ connected: true, badge: 'LATE' as const, lastFiled: { returnType: 'GSTR-1', period: '10-2026', filedOn: '2026-11-20' } }));
    render(<FilingStatusCard cloudId="ct_1" online calls={callsWith({ getFilingStatus: get })} gstin="24AAACB1234F1Z5" tcsRateBps={null} supplier channelOn={async () => true} />);
    const button = await screen.findByRole('button', { name: 'Check GST filing' });
    await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(button);
    expect(await screen.findByText('Files late')).toBeTruthy();
    expect(screen.getByText('Last GSTR-1 for 10-2026, filed 20 Nov 2026')).toBeTruthy();
    expect(screen.getByText('If a supplier does not file, you may not get the GST credit on their bills.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check again' }));
    await waitFor(() => expect(get).toHaveBeenCalledTimes(2));
    expect(get.mock.calls.map((c) => (c as unknown[])[1])).toEqual([false, true]);
    expect(screen.queryByText('TCS for this party (%) — blank = shop rate')).toBeNull();
  }, 20_000);

  it('without a GSTIN has nothing to check; the party’s TCS refuses 12 and saves a blank as the shop rate', async () => {
    const save = vi.fn(async () => undefined);
    render(<FilingStatusCard cloudId="ct_1" online calls={callsWith({ setPartyTcsRate: save })} gstin="" tcsRateBps={150} supplier={false} channelOn={async () => false} />);
    expect(screen.getByText('No GSTIN — there are no GST returns to check.')).toBeTruthy();
    const field = screen.getByLabelText('TCS for this party (%) — blank = shop rate') as HTMLInputElement;
    expect(field.value).toBe('1.5');
    fireEvent.change(field, { target: { value: '12' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save TCS' }));
    expect(screen.getByRole('status').textContent).toBe('Type a rate between 0 and 10%');
    expect(save).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save TCS' }));
    expect(await screen.findByText('Saved')).toBeTruthy();
    expect(save).toHaveBeenCalledWith('ct_1', null, null);
  }, 20_000);
});
