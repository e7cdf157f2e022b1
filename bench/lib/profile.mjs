// CPU profiles of a bench's page through the DevTools protocol, saved as `<name>.cpuprofile` in
// `dir` (to open in Chromium's DevTools). Without a folder, starting and stopping do nothing.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function profiler(dir) {
  let cdp = null;
  return {
    async start(page) {
      if (!dir) return;
      cdp ??= await page.context().newCDPSession(page);
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
    },
    async stop(name) {
      if (!cdp) return null;
      const { profile } = await cdp.send('Profiler.stop');
      writeFileSync(join(dir, `${name}.cpuprofile`), JSON.stringify(profile));
      return profile;
    },
  };
}

/**
 * The functions a CPU profile spent the most time in, by their own time (the collector's pauses
 * show as "(garbage collector)"): [{ name, ms, total }] with `total` the time under the function.
 */
export function topFunctions(profile, count = 15) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const gaps = profile.timeDeltas;
  const self = new Map();
  for (let i = 0; i < profile.samples.length; i += 1) {
    const id = profile.samples[i];
    self.set(id, (self.get(id) ?? 0) + (gaps[i + 1] ?? 0) / 1000);
  }
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const label = (n) => {
    const f = n.callFrame;
    return `${f.functionName || '(anonymous)'} ${String(f.url).split('/').pop()}:${f.lineNumber + 1}:${f.columnNumber + 1}`;
  };
  const own = new Map();
  const under = new Map();
  for (const [id, ms] of self) {
    const name = label(byId.get(id));
    own.set(name, (own.get(name) ?? 0) + ms);
    // Each function once per stack, however often it recurses.
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const n = label(byId.get(at));
      if (seen.has(n)) continue;
      seen.add(n);
      under.set(n, (under.get(n) ?? 0) + ms);
    }
  }
  return [...own].sort((a, b) => b[1] - a[1]).slice(0, count).map(([name, ms]) => ({ name, ms, total: under.get(name) ?? ms }));
}
