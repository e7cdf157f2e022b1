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
