// The voice screen: the consent card and a locked microphone until AI processing is on, the
// recorder's answer published once as "vq:ask" with the language it was heard in, the typed question.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { envelope, failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { resetAiConsentForTests } from '../consent';
import { AskPanel, Voice } from './Voice';
import type { VoiceCallbacks, VoiceHandle } from './recorder';

const NOTICE = { code: 'AI_PROCESSING', title: 'Voice and photo reading', purpose: 'Reads what you say', sharedWith: ['Quorvel', 'Sarvam AI'], ifDeclined: 'Type instead.' };
const records = (granted: boolean | null, restatementNeeded = false) => ({
  notices: [NOTICE],
  state: granted == null ? [] : [{ code: 'AI_PROCESSING', granted, restatementNeeded }],
});

const mic = () => screen.getByTestId('voice-mic') as HTMLButtonElement;
const status = () => screen.getByTestId('voice-status').textContent;
const box = () => screen.getByRole('textbox', { name: 'Ask the assistant' }) as HTMLInputElement;
const ask = () => screen.getByRole('button', { name: 'Ask' }) as HTMLButtonElement;

/** A recorder that starts at once and hands its callbacks to the test. */
function fakeRecorder() {
  const calls: { cb: VoiceCallbacks; handle: VoiceHandle }[] = [];
  const start = vi.fn(async (cb: VoiceCallbacks) => {
    const handle = { done: vi.fn(), cancel: vi.fn() };
    calls.push({ cb, handle });
    return handle;
  });
  return { start, calls };
}

function listenAsks() {
  const asked: unknown[] = [];
  const on = (e: Event) => asked.push((e as CustomEvent).detail);
  window.addEventListener('vq:ask', on);
  return { asked, stop: () => window.removeEventListener('vq:ask', on) };
}

let asks: ReturnType<typeof listenAsks>;
beforeEach(async () => { await freshShop('b1'); resetAiConsentForTests(); asks = listenAsks(); });
afterEach(() => { asks.stop(); cleanup(); vi.unstubAllGlobals(); });

describe('before AI processing is on', () => {
  it.each([
    ['off', records(false)],
    ['never answered', records(null)],
    ['granted but to be given again', records(true, true)],
  ])('consent %s: the card, a locked microphone and form', async (_what, answer) => {
    fakeFetch(() => envelope(answer));
    render(<Voice go={() => {}} />);
    const card = await screen.findByTestId('voice-consent');
    expect(card.textContent).toContain('Voice and photo reading');
    expect(card.textContent).toContain('Shared with: Quorvel · Sarvam AI');
    expect(screen.getByRole('button', { name: 'Turn on voice billing' })).toBeTruthy();
    expect(mic().disabled).toBe(true);
    expect(status()).toBe('Turn on voice billing to record');
    expect(box().disabled).toBe(true);
    expect(ask().disabled).toBe(true);
  });

  it('records that cannot be loaded: no card, and everything stays locked', async () => {
    const { seen } = fakeFetch(() => failure(500, 'down'));
    render(<Voice go={() => {}} />);
    await waitFor(() => expect(seen.length).toBeGreaterThan(0));
    await act(async () => { await new Promise((r) => setTimeout(r, 20)); });
    expect(screen.queryByTestId('voice-consent')).toBeNull();
    expect(mic().disabled).toBe(true);
    expect(status()).toBe('Turn on voice billing to record');
  });

  it('a tap on the locked microphone starts nothing', async () => {
    fakeFetch(() => envelope(records(false)));
    const rec = fakeRecorder();
    render(<AskPanel go={() => {}} start={rec.start} />);
    await screen.findByTestId('voice-consent');
    fireEvent.click(mic());
    expect(rec.start).not.toHaveBeenCalled();
  });
});

describe('with AI processing on', () => {
  beforeEach(() => { fakeFetch(() => envelope(records(true))); });

  async function startListening() {
    const rec = fakeRecorder();
    render(<AskPanel go={() => {}} start={rec.start} />);
    await waitFor(() => expect(mic().disabled).toBe(false));
    await act(async () => { fireEvent.click(mic()); });
    expect(status()).toMatch(/^Listening — 0:00/);
    expect(mic().getAttribute('aria-label')).toBe('Stop recording');
    return rec;
  }

  it.each([
    ['hi-IN', 'हिन्दी', 'Heard in: हिन्दी (Hindi)'],
    ['en-IN', 'English', 'Heard in: English (English)'],
    ['or-IN', null, null],  // a language not in the list lights nothing
  ])('heard as %s: the pill, the "Heard in" line and one trimmed question', async (tag, pill, line) => {
    const rec = await startListening();
    const { cb } = rec.calls[0];
    await act(async () => { cb.onReading?.(); });
    expect(status()).toBe('Working it out…');
    expect(mic().disabled).toBe(true);
    await act(async () => { cb.onEnd({ transcript: '  add two packets of biscuits ', languageCode: tag, asSpoken: null }, undefined); });
    expect(status()).toBe('Tap and say the invoice — or ask a question');
    expect(screen.queryByTestId('voice-heard')?.textContent ?? null).toBe(line);
    const lit = [...document.querySelectorAll('[data-lit="yes"]')].map((e) => e.textContent);
    expect(lit).toEqual(pill ? [pill] : []);
    expect(asks.asked).toEqual([{ message: 'add two packets of biscuits', languageCode: tag, asSpoken: null }]);
  });

  it.each([
    ['nothing heard', null, undefined, 'Nothing was heard in that recording. Try again, a little closer to the mic.'],
    ['a blank transcript', { transcript: '  ', languageCode: 'en-IN', asSpoken: null }, undefined, 'Nothing was heard in that recording. Try again, a little closer to the mic.'],
    ['a failure with its message', null, new Error('The cloud could not be reached.'), 'The cloud could not be reached.'],
    ['a failure without one', null, new Error(''), 'Could not read that recording'],
  ])('%s: the message, back to idle, nothing published', async (_what, result, err, message) => {
    const rec = await startListening();
    await act(async () => { rec.calls[0].cb.onEnd(result, err); });
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(mic().disabled).toBe(false);
    expect(asks.asked).toEqual([]);
  });

  it('a second tap stops the recording; leaving the screen cancels it and publishes nothing', async () => {
    const rec = await startListening();
    fireEvent.click(mic());
    expect(rec.calls[0].handle.done).toHaveBeenCalledTimes(1);
    cleanup();
    expect(rec.calls[0].handle.cancel).toHaveBeenCalledTimes(1);
    rec.calls[0].cb.onEnd({ transcript: 'late words', languageCode: 'en-IN', asSpoken: null }, undefined);
    expect(asks.asked).toEqual([]);
  });

  it('a microphone that cannot be opened says so', async () => {
    render(<AskPanel go={() => {}} start={async () => { throw new DOMException('denied', 'NotAllowedError'); }} />);
    await waitFor(() => expect(mic().disabled).toBe(false));
    await act(async () => { fireEvent.click(mic()); });
    expect(screen.getByRole('alert').textContent).toBe('No microphone available, or permission was refused.');
    expect(status()).toBe('Tap and say the invoice — or ask a question');
  });

  it('the typed question: blank sends nothing, text goes out trimmed once and the box empties', async () => {
    render(<AskPanel go={() => {}} start={fakeRecorder().start} />);
    await waitFor(() => expect(box().disabled).toBe(false));
    expect(box().maxLength).toBe(2000);
    fireEvent.change(box(), { target: { value: '   ' } });
    expect(ask().disabled).toBe(true);
    fireEvent.submit(box().form!);
    expect(asks.asked).toEqual([]);
    fireEvent.change(box(), { target: { value: '  what does Ramesh owe? ' } });
    expect(ask().disabled).toBe(false);
    fireEvent.click(ask());
    expect(asks.asked).toEqual([{ message: 'what does Ramesh owe?', languageCode: null, typed: true }]);
    expect(box().value).toBe('');
    expect(screen.queryByTestId('voice-heard')).toBeNull();
  });
});
