import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createKitchenQueue, type KitchenPrintJob, type KitchenQueueState } from '../../print/kitchenQueue';
import { kitchenFailureText, noticeSnapshots } from './printNotices';

// The screens' queue, printing through a fake: a job whose first byte is "X" fails.
const fake = vi.hoisted(() => ({ printed: [] as string[], queue: null as unknown as ReturnType<typeof createKitchenQueue> }));
vi.mock('../../print', async (actual) => {
  const real = await actual<typeof import('../../print')>();
  const { createKitchenQueue: make } = await import('../../print/kitchenQueue');
  fake.queue = make({
    printToStation: async (_station, bytes) => {
      fake.printed.push(String.fromCharCode(...bytes));
      if (bytes[0] === 88) throw new Error('The printer 192.168.1.40:9100 did not answer. Switch it on and check its address.');
    },
    printHtml: async () => {},
    viaWindow: () => false,
    now: () => 5_000,
  });
  return { ...real, ...fake.queue };
});

const { KitchenPrintNotices } = await import('./KitchenPrintNotices');

const job = (id: string, label: string, first: string): KitchenPrintJob => ({ id, label, stationId: 's1', stationName: 'Grill', bytes: [first.charCodeAt(0)] });

afterEach(cleanup);

describe('kitchen print notices', () => {
  it.each([
    ['no printer is set for Grill. Choose one under Set up tables > Kitchen stations.', 'Grill',
      'No printer is set for Grill. Choose one under Set up tables > Kitchen stations.'],
    ['no printer is set for this counter. Choose one under Set up tables > Kitchen stations.', null,
      'No printer is set for this counter. Choose one under Set up tables > Kitchen stations.'],
    ['The printer is not connected. Switch it on, plug it in, and print again.', 'Grill',
      'The printer is not connected. Switch it on, plug it in, and print again.'],
    ['This browser cannot reach a USB printer. Use Chrome or Edge.', null, 'This browser cannot reach a USB printer. Use Chrome or Edge.'],
    ['The network printer 192.168.1.40:9100 can be reached only from the desktop app.', null,
      'The network printer 192.168.1.40:9100 can be reached only from the Quorvel desktop app. In a browser, install the printer in Windows and switch on "slip printer installed in Windows" in Print settings.'],
    ['The printer 192.168.1.40:9100 did not answer.', null, 'The printer 192.168.1.40:9100 did not answer. Switch it on and check its address.'],
    ['Paper out', null, 'Paper out'],
  ])('the reason %j reads as its text', (reason, station, want) => {
    expect(kitchenFailureText(reason, station)).toBe(want);
  });

  it('hands back the same snapshot until a job, its outcome, its time or the waiting count changes', () => {
    const entry = (id: string, ok: boolean, at: number) => ({ job: job(id, id, 'A'), ok, reason: '', at });
    let state: KitchenQueueState = { entries: [entry('a', true, 1)], waiting: 0 };
    const read = noticeSnapshots(() => state);
    const first = read();
    state = { entries: [entry('a', true, 1)], waiting: 0 };
    expect(read()).toBe(first);
    for (const next of [
      { entries: [entry('a', false, 1)], waiting: 0 },
      { entries: [entry('a', false, 2)], waiting: 0 },
      { entries: [entry('a', false, 2)], waiting: 1 },
      { entries: [entry('b', false, 2)], waiting: 1 },
    ]) {
      const before = read();
      state = next;
      expect(read()).not.toBe(before);
    }
  });

  it('shows nothing for an empty queue; then waiting, printed, and a failure with Print again and Dismiss', async () => {
    const { container } = render(<KitchenPrintNotices />);
    expect(container.innerHTML).toBe('');

    let going!: Promise<void>;
    act(() => { going = fake.queue.queueKitchenTickets([job('k1', 'KOT 1', 'A'), job('k2', 'KOT 2', 'X')]); });
    expect(screen.getByRole('status').textContent).toBe('Printing 2 kitchen tickets…');
    await act(async () => { await going; });

    expect(screen.getByRole('status').textContent).toBe('KOT 1 printed.');
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain('KOT 2 saved, not printed: The printer 192.168.1.40:9100 did not answer. Switch it on and check its address.');

    fake.printed.length = 0;
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: 'Print again' })); await Promise.resolve(); });
    await act(async () => { await fake.queue.queueKitchenTickets([]); });
    // The same bytes went out again, and failed again.
    expect(fake.printed).toEqual(['X']);
    expect(screen.getByRole('alert')).toBeTruthy();

    act(() => { fireEvent.click(screen.getByRole('button', { name: 'Dismiss' })); });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
