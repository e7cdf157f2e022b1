// The rupee sign comes from the family's latin-ext part, which the page fetches only when a text
// first needs it in that weight: fetched at a sale's first payment dialog, its arrival re-laid out
// and repainted the whole counter while the clerk was taking the money. Each weight's part is
// fetched once the first screen is up instead, while nobody waits on it.

/** The weights fonts.css brings in. */
export const FACE_WEIGHTS = [400, 500, 600, 700] as const;
export const FAMILY = 'Plus Jakarta Sans';
const RUPEE = '\u20B9';

type Fonts = { load: (font: string, text?: string) => Promise<unknown> };

/**
 * Loads every weight's first part (latin) before the first screen is drawn, `capMs` at most. Until a
 * face has loaded, the desktop view looks up each system family of the stack for every size and
 * weight it draws: about 200 ms of the first screen's style on a Linux computer, and none once
 * the faces are in.
 */
export function loadFirstFaces(doc: Document = document, capMs = 400): Promise<void> {
  const fonts = fontsOf(doc);
  if (!fonts) return Promise.resolve();
  const all = Promise.all(loadEveryWeight(fonts, 'a'));
  return new Promise<void>((resolve) => {
    const cap = setTimeout(resolve, capMs);
    void all.then(() => { clearTimeout(cap); resolve(); });
  });
}

export function loadRupeeFaces(doc: Document = document, later: (go: () => void) => void = whenIdle): void {
  const fonts = fontsOf(doc);
  if (fonts) later(() => { void loadEveryWeight(fonts, RUPEE); });
}

function fontsOf(doc: Document): Fonts | null {
  const fonts = (doc as Document & { fonts?: Fonts }).fonts;
  return fonts && typeof fonts.load === 'function' ? fonts : null;
}

/** Each weight's part that draws `text`; a failed fetch is let go (the stack's next fonts stand in). */
function loadEveryWeight(fonts: Fonts, text: string): Array<Promise<unknown>> {
  return FACE_WEIGHTS.map((w) => fonts.load(`${w} 16px "${FAMILY}"`, text).catch(() => undefined));
}

function whenIdle(go: () => void): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(go, { timeout: 3000 });
  else setTimeout(go, 1000);
}
