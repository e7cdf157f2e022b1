// The AI-processing gate: unknown counts as not yet known (asked once, shared), off holds the
// action behind the notice, Agree needs the text read to its end and then runs the held action.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { envelope, failure, fakeFetch, type SeenRequest } from '../cloud/fakeCloud.testkit';
import { freshShop, signIn } from '../cloud/sync/sync.testkit';
import { AiButton, aiProcessingOn, loadAiConsent, resetAiConsentForTests } from './consent';

const state = (granted: boolean, restatementNeeded = false) => ({ notices: [], state: [{ code: 'AI_PROCESSING', granted, restatementNeeded }] });

function cloud(answer: (req: SeenRequest) => Response) {
  return fakeFetch((req) => (req.path.startsWith('/consent') ? answer(req) : envelope(null)));
}

// jsdom lays nothing out: the notice's text is made taller than its box, so it must be scrolled.
function tallText() {
  const el = screen.getByTestId('ai-notice-text');
  Object.defineProperty(el, 'scrollHeight', { configurable: true, value: 600 });
  Object.defineProperty(el, 'clientHeight', { configurable: true, value: 260 });
  return el;
}
const scrollTo = (el: HTMLElement, top: number) => { el.scrollTop = top; fireEvent.scroll(el); };
const agree = () => screen.getByRole('button', { name: 'Agree' }) as HTMLButtonElement;

beforeEach(async () => { await freshShop('b1'); resetAiConsentForTests(); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('the AI-processing gate', () => {
  it('with consent off the first tap opens the notice; Agree follows the scroll; agreeing runs the action once', async () => {
    let granted = false;
    const { seen } = cloud((req) => {
      if (req.method === 'PUT') { granted = true; return envelope(state(true)); }
      return envelope(state(granted));
    });
    const go = vi.fn();
    render(<AiButton onGo={go}>Voice Invoice</AiButton>);
    const button = screen.getByRole('button', { name: 'Voice Invoice' });
    await waitFor(() => expect(button.className).toBe('btn ai-off'));
    expect(button.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(button);
    await screen.findByRole('dialog');
    const text = tallText();
    scrollTo(text, 0);
    expect(agree().disabled).toBe(true);
    expect(screen.getByText('Read to the end to turn on Agree.')).toBeTruthy();
    scrollTo(text, 340);
    expect(agree().disabled).toBe(false);
    scrollTo(text, 100);
    expect(agree().disabled).toBe(true);
    scrollTo(text, 336);
    await act(async () => { fireEvent.click(agree()); });
    await waitFor(() => expect(go).toHaveBeenCalledTimes(1));
    expect(seen.find((r) => r.method === 'PUT')?.body).toEqual({ purposeCode: 'AI_PROCESSING', granted: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(button.className).toBe('btn');
  }, 20_000);

  it('"Not now" drops the action and the button stays dimmed', async () => {
    cloud(() => envelope(state(false)));
    const go = vi.fn();
    render(<AiButton onGo={go}>Scan</AiButton>);
    fireEvent.click(screen.getByRole('button', { name: 'Scan' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Not now' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(go).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Scan' }).className).toBe('btn ai-off');
  }, 20_000);

  it.each([
    ['granted', () => envelope(state(true)), true],
    ['granted but to be given again', () => envelope(state(true, true)), false],
    ['no answer at all', () => envelope({ notices: [], state: [] }), false],
    ['the records cannot be read', () => failure(503, 'Down'), true],
  ])('a tap with consent %s: runs at once = %s', async (_name, answer, runs) => {
    cloud(answer);
    const go = vi.fn();
    render(<AiButton onGo={go}>Voice</AiButton>);
    fireEvent.click(screen.getByRole('button', { name: 'Voice' }));
    if (runs) await waitFor(() => expect(go).toHaveBeenCalledTimes(1));
    else { await screen.findByRole('dialog'); expect(go).not.toHaveBeenCalled(); }
  }, 20_000);

  it('a failed save shows its message in the notice and keeps it open', async () => {
    cloud((req) => (req.method === 'PUT' ? failure(500, 'The consent store is down') : envelope(state(false))));
    render(<AiButton onGo={() => {}}>Voice</AiButton>);
    fireEvent.click(screen.getByRole('button', { name: 'Voice' }));
    await screen.findByRole('dialog');
    await act(async () => { fireEvent.click(agree()); });
    expect((await screen.findByRole('alert')).textContent).toBe('The consent store is down');
    expect(agree().disabled).toBe(false);
  }, 20_000);

  it('loads are shared, and after a change of shop the first tap waits for that shop\'s answer', async () => {
    let asks = 0;
    // The first shop has not agreed; the second has.
    cloud(() => { asks += 1; return envelope(state(asks > 1)); });
    await Promise.all([loadAiConsent(), loadAiConsent()]);
    expect(asks).toBe(1);
    signIn('b2');
    const go = vi.fn();
    render(<AiButton onGo={go}>Voice</AiButton>);
    fireEvent.click(screen.getByRole('button', { name: 'Voice' }));
    await waitFor(() => expect(go).toHaveBeenCalledTimes(1));
    expect(asks).toBeGreaterThanOrEqual(2);
  }, 20_000);

  it('reads a missing answer as off', () => {
    expect(aiProcessingOn(null)).toBe(false);
    expect(aiProcessingOn({ state: [{ code: 'MARKETING', granted: true }] })).toBe(false);
  });
});
