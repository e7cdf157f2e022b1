// The stock end-to-end files' start: the stand-in cloud on an edited copy of the demo seed, the
// built interface, and Chromium at the counter signed in as the demo shop's owner. Loopback only.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startPreview } from './lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from './devcloud.mjs';
import { openCounter } from './counterFlow.mjs';

export const OWNER = 'ramesh@ganesh-kirana.example';
const PIN = '5174';

/** `edit` changes the demo shop's record of the seed copy; `ready` runs before the counter opens. */
export async function openSeededCounter({ name, edit, ready }) {
  const work = mkdtempSync(join(tmpdir(), `palvento-e2e-${name}-`));
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  edit(seed.businesses.find((b) => b.id === 'biz_ganesh'));
  const seedFile = join(work, 'seed.json');
  writeFileSync(seedFile, JSON.stringify(seed));
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  const cloud = await startDevcloud({ seed: seedFile });
  const web = await startPreview();
  const browser = await launchBrowser({ apiBase: cloud.apiBase });
  const token = (await cloud.login(OWNER)).accessToken;
  if (ready) await ready(cloud, token);
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openCounter(page, { cloud, url: web.url, email: OWNER, pin: PIN, staff: 'Ramesh' });
  const stop = async () => {
    await browser?.close();
    web?.stop();
    await cloud?.stop();
    rmSync(work, { recursive: true, force: true });
  };
  return { cloud, web, browser, page, token, stop };
}
