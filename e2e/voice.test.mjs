// The voice desk in Chromium against the stand-in cloud, with Chromium's fake microphone playing
// WAV files made here: a spoken request is sent and comes back as the published question (or as
// the stand-in's plain refusal where it has no speech tools); silence sends nothing; with AI
// processing off nothing is recorded or sent. The search desk finds "Record Payment". Loopback only.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, launchBrowser, screenshot } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';

const OWNER = 'ramesh@ganesh-kirana.example';
const REFUSAL = 'This stand-in cloud cannot transcribe speech here';

let cloud; let web; let work; let token; let speaking; let silent;
const micArgs = (wav) => ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`];

// The fake microphone plays its file in a loop: the words are followed by more quiet than the
// recorder waits for, so it stops by itself after one request.
function makeWavs(dir) {
  const said = join(dir, 'said.wav');
  execFileSync('espeak-ng', ['-w', said, 'add two packets of biscuits'], { timeout: 20000 });
  const speech = join(dir, 'speech.wav');
  execFileSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-y', '-i', said, '-af', 'apad=pad_dur=7', '-ar', '48000', '-ac', '1', speech], { timeout: 20000 });
  const quiet = join(dir, 'quiet.wav');
  execFileSync('ffmpeg', ['-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'anullsrc=r=48000:cl=mono', '-t', '8', quiet], { timeout: 20000 });
  return { speech, quiet };
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-voice-'));
  const wavs = makeWavs(work);
  cloud = await startDevcloud();
  token = (await cloud.login(OWNER)).accessToken;
  web = await serveFramePage({ frame: join(ROOT, 'e2e/voiceFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'voice' });
  [speaking, silent] = await Promise.all([launchBrowser({ args: micArgs(wavs.speech) }), launchBrowser({ args: micArgs(wavs.quiet) })]);
});
after(async () => {
  await speaking?.close(); await silent?.close(); web?.stop(); await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

const setAi = async (granted) => {
  const r = await cloud.request('PUT', '/consent', { purposeCode: 'AI_PROCESSING', granted }, token);
  assert.equal(r.status, 200, JSON.stringify(r.body));
};

/** A page signed in on the voice desk that notes its published questions and its transcription calls. */
async function voiceDesk(browser) {
  const page = await browser.context.newPage();
  const sent = [];
  page.on('request', (req) => { if (req.method() === 'POST' && new URL(req.url()).pathname.endsWith('/voice/transcribe')) sent.push(req.url()); });
  await page.addInitScript(() => {
    window.__asked = [];
    window.addEventListener('vq:ask', (e) => window.__asked.push(e.detail));
  });
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(OWNER);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: 'Voice Invoice' }).click();
  await page.getByRole('heading', { name: 'Voice Invoice' }).waitFor({ timeout: 20000 });
  const asked = () => page.evaluate(() => window.__asked);
  return { page, sent, asked, mic: page.getByTestId('voice-mic'), status: page.getByTestId('voice-status') };
}

test('a spoken request is sent once and published; silence sends nothing', { timeout: 120000 }, async (t) => {
  await setAi(true);
  const [talk, hush] = await Promise.all([voiceDesk(speaking), voiceDesk(silent)]);
  for (const d of [talk, hush]) {
    await d.page.waitForFunction(() => !document.querySelector('[data-testid="voice-mic"]')?.disabled, null, { timeout: 20000 });
    await d.mic.click();
    await d.status.filter({ hasText: 'Listening' }).waitFor({ timeout: 10000 });
  }

  // Quiet from the start: the recorder stops by itself with nothing to send.
  await hush.page.getByRole('alert').filter({ hasText: 'Nothing was heard in that recording' }).waitFor({ timeout: 15000 });
  assert.equal(hush.sent.length, 0, 'silence made no transcription request');
  assert.deepEqual(await hush.asked(), []);

  // The words, then the quiet that ends the recording; the stand-in's reading comes back.
  await talk.page.waitForFunction(() => window.__asked.length > 0 || document.querySelector('[role="alert"]'), null, { timeout: 30000 });
  assert.equal(talk.sent.length, 1, 'one piece was sent');
  const asked = await talk.asked();
  if (asked.length === 0) {
    // No speech tools on this computer: the stand-in says so, and the screen shows it.
    assert.match(await talk.page.getByRole('alert').textContent(), new RegExp(REFUSAL));
  } else {
    assert.equal(asked.length, 1);
    t.diagnostic(`heard: ${asked[0].message}`);
    assert.ok(asked[0].message.trim() !== '' && asked[0].message === asked[0].message.trim(), JSON.stringify(asked[0]));
    assert.equal(asked[0].languageCode, 'en-IN');
    assert.equal(await talk.page.getByTestId('voice-heard').textContent(), 'Heard in: English (English)');
    assert.equal(await talk.page.getByRole('alert').count(), 0);
  }
  assert.equal(await talk.status.textContent(), 'Tap and say the invoice — or ask a question');
  await screenshot(talk.page, 'voice-heard');
  await Promise.all([talk.page.close(), hush.page.close()]);
});

test('with AI processing off nothing is recorded or sent; search finds "Record Payment"', { timeout: 120000 }, async () => {
  await setAi(false);
  const d = await voiceDesk(speaking);
  await d.page.getByTestId('voice-consent').waitFor({ timeout: 20000 });
  assert.equal(await d.mic.isDisabled(), true);
  assert.equal(await d.status.textContent(), 'Turn on voice billing to record');
  await d.mic.click({ force: true });
  assert.equal(await d.status.textContent(), 'Turn on voice billing to record');
  assert.equal(d.sent.length, 0);
  assert.deepEqual(await d.asked(), []);
  await screenshot(d.page, 'voice-consent-off');

  await d.page.getByRole('button', { name: 'Search' }).click();
  await d.page.getByRole('searchbox', { name: 'Search' }).fill('payment');
  const found = d.page.getByRole('region', { name: 'Screens & settings' }).getByRole('button');
  await found.filter({ hasText: 'Record Payment' }).waitFor({ timeout: 10000 });
  await d.page.close();
});
