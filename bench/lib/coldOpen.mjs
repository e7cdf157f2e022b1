// A desk opened the first time in a fresh page: the page reloaded with the browser's cache off (so
// no script comes from the HTTP or code cache and none of a desk's code is loaded yet), the clerk
// let in with the PIN, and the click timed to the first rows painted. Optionally with the CPU slowed
// through the DevTools protocol for the whole fresh page.

/** The key that keeps the counter from fetching desks' code while idle, so a first open loads it. */
export const NO_PREFETCH_KEY = 'morvanta.deskPrefetch';

export async function coldSession(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  return {
    cdp,
    async throttle(rate) { await cdp.send('Emulation.setCPUThrottlingRate', { rate }); },
    /** Reloads with the cache off and the CPU at `rate`, then lets the clerk in with the PIN. */
    async freshCounter({ staff, pin, rate = 1, ready }) {
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      await page.evaluate((k) => localStorage.setItem(k, 'off'), NO_PREFETCH_KEY);
      await page.reload();
      const who = page.getByRole('button', { name: staff });
      await Promise.race([who.waitFor({ timeout: 120000 }), ready.waitFor({ timeout: 120000 })]);
      if (await who.isVisible()) {
        await who.click();
        await page.keyboard.type(pin);
        await page.keyboard.press('Enter');
      }
      await ready.waitFor({ timeout: 120000 });
      // A clerk does not click in the same frame the counter appears.
      await page.waitForTimeout(500);
    },
    async restore() {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
    },
  };
}

/** The scripts the page has loaded so far (file names), to tell which desks' code came in. */
export const loadedScripts = (page) => page.evaluate(() => performance.getEntriesByType('resource')
  .map((e) => e.name).filter((n) => n.endsWith('.js')).map((n) => n.slice(n.lastIndexOf('/') + 1)));

/**
 * Runs `fn` with the page's CPU profiled, when `dir` is given: saves `<name>.cpuprofile` and
 * `<name>-net.json` (each script, style and data fetch begun meanwhile: start, end and size, in ms
 * from the start), to see what a first open spends and which fetches wait on others.
 */
export async function openProfiled(page, cdp, dir, name, fn) {
  if (!dir) return fn();
  const from = await page.evaluate(() => performance.now());
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const out = await fn();
  const { profile } = await cdp.send('Profiler.stop');
  const net = await page.evaluate((t0) => performance.getEntriesByType('resource').filter((e) => e.startTime >= t0)
    .map((e) => ({ name: e.name.slice(e.name.lastIndexOf('/') + 1), start: +(e.startTime - t0).toFixed(1), end: +(e.responseEnd - t0).toFixed(1), bytes: e.transferSize })), from);
  const { mkdirSync, writeFileSync } = await import('node:fs');
  mkdirSync(dir, { recursive: true });
  writeFileSync(`${dir}/${name}.cpuprofile`, JSON.stringify(profile));
  writeFileSync(`${dir}/${name}-net.json`, JSON.stringify(net, null, 1));
  return out;
}

export const median = (list) => { const s = [...list].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
export const worst = (list) => Math.max(...list);
/** "median 123 ms, worst 456 ms [a, b, c]" */
export const spread = (list) => `median ${median(list).toFixed(0)} ms, worst ${worst(list).toFixed(0)} ms   [${list.map((v) => v.toFixed(0)).join(', ')}]`;
