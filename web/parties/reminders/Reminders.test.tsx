import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetLocalDbForTests } from '../../cloud/localdb';
import { QuietHours, ReminderSchedule, RemindAllCard } from './Reminders';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const SLOW = 20_000;
const rule = (i: number) => ({ id: `r${i}`, isEnabled: true, offsetKind: 'AFTER_DUE', offsetDays: 3, channel: 'sms', templateBody: 'Hi {{customerName}}, please pay.' });

describe('the reminder screen', () => {
  it('a message with an unknown placeholder blocks saving; an on-the-due-date rule is saved with 0 days; the 21st rule cannot be added', async () => {
    const puts: SeenRequest[] = [];
    fakeFetch((req) => {
      if (req.method === 'GET' && req.path === '/payment-reminders/rules') return envelope({ rules: Array.from({ length: 19 }, (_, i) => rule(i)) });
      if (req.method === 'PUT') { puts.push(req); return envelope({ rules: (req.body as { rules: unknown[] }).rules }); }
      return failure(404, 'No such endpoint');
    });
    render(<ReminderSchedule />);
    const add = await screen.findByRole('button', { name: '+ Add a reminder' }, { timeout: 10_000 });
    await waitFor(() => expect(screen.getAllByLabelText('Message')).toHaveLength(19), { timeout: 10_000 });
    fireEvent.click(add);
    expect((add as HTMLButtonElement).disabled).toBe(true);
    const boxes = screen.getAllByLabelText('Message');
    fireEvent.change(boxes[0], { target: { value: 'Hi {{ customerName }}, pay {{amount}} today' } });
    expect(screen.getByText('{{amount}} is not allowed.')).toBeTruthy();
    const save = screen.getByRole('button', { name: 'Save schedule' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(boxes[0], { target: { value: 'Hi {{ customerName }}' } });
    expect(save.disabled).toBe(false);
    const rows = document.querySelectorAll('.reminder-rule');
    fireEvent.change(within(rows[19] as HTMLElement).getByRole('combobox', { name: 'When' }), { target: { value: 'ON_DUE' } });
    fireEvent.click(save);
    await screen.findByText('Schedule saved.', undefined, { timeout: 10_000 });
    const sent = (puts[0].body as { rules: Array<{ offsetKind: string; offsetDays: number }> }).rules;
    expect(sent).toHaveLength(20);
    expect(sent[19]).toMatchObject({ offsetKind: 'ON_DUE', offsetDays: 0 });
  }, SLOW);

  it('quiet hours with only the start cannot be saved; clearing both saves two nulls', () => {
    const save = vi.fn();
    render(<QuietHours prefs={{ quietHoursStart: '21:00', quietHoursEnd: '08:00' }} saving={false} save={save} />);
    fireEvent.change(screen.getByLabelText('Quiet until'), { target: { value: '' } });
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Quiet from'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(save).toHaveBeenCalledWith({ quietHoursStart: null, quietHoursEnd: null });
  });

  it('with no channel on, remind-all offers only the WhatsApp buttons', async () => {
    fakeFetch(() => envelope({ channels: { email: false }, parties: [{ contactId: 'c1', name: 'Kavya', balancePaise: 3000, invoiceCount: 1, overduePaise: 3000, waLink: 'https://wa.invalid/x' }], quotations: [], totalOverduePaise: 3000 }));
    render(<RemindAllCard />);
    await screen.findByRole('button', { name: 'Send on my WhatsApp' }, { timeout: 10_000 });
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(screen.queryByRole('button', { name: /^Send \d+ reminders/ })).toBeNull();
  }, SLOW);
  it('with no channel on, WhatsApp opens a fresh address for the party, or the listed one when asking fails', async () => {
    const opened = vi.fn();
    vi.stubGlobal('open', opened);
    const asked: SeenRequest[] = [];
    let linkFails = false;
    fakeFetch((req) => {
      if (req.path === '/messaging/remind-all/link') {
        asked.push(req);
        return linkFails ? failure(503, 'Try later') : envelope({ waLink: 'https://wa.me/919812345670?text=fresh' });
      }
      return envelope({ channels: { whatsapp: false, sms: false, email: false },
        parties: [{ contactId: 'c1', name: 'Kavya', balancePaise: 3000, invoiceCount: 1, overduePaise: 3000, waLink: 'https://wa.me/919812345670?text=listed' }],
        quotations: [], totalOverduePaise: 3000 });
    });
    render(<RemindAllCard />);
    const button = await screen.findByRole('button', { name: 'Send on my WhatsApp' }, { timeout: 10_000 });
    fireEvent.click(button);
    await waitFor(() => expect(opened).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(opened.mock.calls[0][0]).toBe('https://wa.me/919812345670?text=fresh');
    expect(asked[0].method).toBe('POST');
    expect(asked[0].body).toEqual({ contactId: 'c1' });
    linkFails = true;
    fireEvent.click(await screen.findByRole('button', { name: 'Send on my WhatsApp' }));
    await waitFor(() => expect(opened).toHaveBeenCalledTimes(2), { timeout: 10_000 });
    expect(opened.mock.calls[1][0]).toBe('https://wa.me/919812345670?text=listed');
  }, SLOW);

  it('sending carries only the flagged channels and leaves out a party reminded today', async () => {
    const posts: SeenRequest[] = [];
    fakeFetch((req) => {
      if (req.method === 'POST') { posts.push(req); return envelope({ queued: 1 }); }
      return envelope({ channels: { whatsapp: false, sms: true, email: true },
        parties: [{ contactId: 'c1', name: 'Kavya', balancePaise: 3000, invoiceCount: 1, overduePaise: 3000 },
          { contactId: 'c2', name: 'Ravi', balancePaise: 500, invoiceCount: 1, overduePaise: 500, remindedToday: true }],
        quotations: [], totalOverduePaise: 3500 });
    });
    render(<RemindAllCard />);
    fireEvent.click(await screen.findByRole('button', { name: 'Send 1 reminders' }, { timeout: 10_000 }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Send' }));
    await screen.findByText('1 messages are on their way. See them in Messages to customers → Sent log.', undefined, { timeout: 10_000 });
    expect(posts.map((r) => r.body)).toEqual([{ contactIds: ['c1'], estimateIds: [], channels: ['sms', 'email'] }]);
  }, SLOW);
});
