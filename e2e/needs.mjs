// What a test needs that may be missing on this computer (a built binary, Xvfb). Imports nothing
// else, so a test can load it before it sets up its own environment.
import { test } from 'node:test';

/** True under CI, which installs and builds everything a test needs. */
export const IN_CI = /^(1|true|yes)$/i.test(process.env.CI ?? '');

/** A test that needs something which may be missing here (`missing` names it, or is false). Outside
 *  CI it skips and says why; under CI it fails naming what is missing, as an install step is. */
export function testNeeding(missing, name, options, fn) {
  if (!missing) return test(name, options, fn);
  if (!IN_CI) return test(name, { ...options, skip: missing }, fn);
  return test(name, options, () => {
    throw new Error(`${missing}: CI installs and builds everything, so this is a missing step of its set-up`);
  });
}
