// The stamp of the interface build, the same 14 digits that the build serves as /build-id.txt.
declare const __BUILD_ID__: string;

export const BUILD_ID: string = typeof __BUILD_ID__ === 'string' ? __BUILD_ID__ : '00000000000000';

/** True for a stamp in the served form: exactly 14 decimal digits. */
export function isBuildStamp(text: string): boolean {
  return /^\d{14}$/.test(text);
}
