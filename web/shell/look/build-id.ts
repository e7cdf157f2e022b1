// The stamp of the interface build, the same 14 digits that the build serves as /build-id.txt.
declare const __BUILD_ID__: string;

export const BUILD_ID: string = typeof __BUILD_ID__ === 'string' ? __BUILD_ID__ : '00000000000000';

/** True for a stamp in the served form: exactly 14 decimal digits. */
export function isBuildStamp(text: string): boolean {
  return /^\d{14}$/.test(text);
}

/** The stamp the server hands out now; a page whose own stamp differs was loaded from an older build. */
export async function readServedStamp(): Promise<string> {
  const r = await fetch('/build-id.txt', { cache: 'no-store' });
  if (!r.ok) throw new Error(`build stamp: ${r.status}`);
  return r.text();
}

/** True when the served text is a stamp and not this page's own. */
export function isStaleStamp(served: string, own: string = BUILD_ID): boolean {
  const t = served.trim();
  return isBuildStamp(t) && t !== own;
}
