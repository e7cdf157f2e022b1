import { expect, it } from 'vitest';
import { BUILD_ID, isBuildStamp } from './build-id';

it('the compiled stamp has the served form', () => {
  expect(isBuildStamp(BUILD_ID)).toBe(true);
  for (const bad of ['2026112816335', '202611281633588', '2026-11-28 16:33', ' 20261128163358']) expect(isBuildStamp(bad)).toBe(false);
});
