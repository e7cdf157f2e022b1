import { describe, expect, it } from 'vitest';
import { counterLights, counterZoom, signOutBlock } from './frame';

describe('counter frame rules', () => {
  it.each([[1440, 1], [2000, 1], [1200, 0.85], [1224, 0.85], [1300, 1300 / 1440], [0, 1]])('zoom at %d px is %d', (w, z) => {
    expect(counterZoom(w)).toBeCloseTo(z, 6);
  });

  it.each([
    [{ bills: 1, other: 0, shiftOpen: true }, 'unsynced'],
    [{ bills: 0, other: 2, shiftOpen: false }, 'unsynced'],
    [{ bills: 0, other: 0, shiftOpen: true }, 'shift'],
    [{ bills: 0, other: 0, shiftOpen: false }, null],
  ] as const)('sign-out with %o is blocked by %s', (s, want) => expect(signOutBlock(s)).toBe(want));

  it('lights: offline, printer through the print dialog, customer screen off / open', () => {
    const words = (s: Parameters<typeof counterLights>[0]) => counterLights(s).map((l) => `${l.key}:${l.word}:${l.state}`);
    expect(words({ online: false, printerOn: true, via: 'window', screenOn: false, screenOpen: false })).toEqual([
      'net:Offline:bad', 'printer:Ready:ok', 'paper:Not checked:warn', 'drawer:Not connected:bad', 'cust:Off:bad',
    ]);
    expect(words({ online: true, printerOn: true, via: 'port', screenOn: true, screenOpen: true }).slice(3)).toEqual(['drawer:Ready:ok', 'cust:Open:ok']);
    expect(words({ online: true, printerOn: false, via: 'port', screenOn: true, screenOpen: false })).toEqual([
      'net:Connected:ok', 'printer:Not set up:warn', 'paper:Not set up:warn', 'drawer:Not connected:bad', 'cust:Not open:warn',
    ]);
  });
});
