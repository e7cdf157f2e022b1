// The engine's words laid out again as rows of cells, as they stand on the paper, and the gate that
// decides whether a reading is good enough to send as text instead of the picture.

export interface WordBox { text: string; x: number; y: number; w: number; h: number; confidence: number }
export interface OcrCell { x: number; text: string }
export interface OcrRow { cells: OcrCell[] }
export interface OcrPage { rows: OcrRow[] }
export interface OcrReading { pages: OcrPage[]; chars: number; rows: number; digitRows: number; meanConfidence: number }

export const MAX_ROWS = 400;
export const MAX_CELLS = 30;
export const MAX_CELL_CHARS = 200;

/** Odd count: the middle value; even count: the upper of the two middle values. */
function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const squeeze = (t: string) => String(t ?? '').replace(/\s+/g, ' ').trim();

export function layOutWords(words: readonly WordBox[], pictureWidth: number): OcrRow[] {
  const kept = words.map((w) => ({ ...w, text: squeeze(w.text) })).filter((w) => w.text !== '' && w.w > 0 && w.h > 0
    && [w.x, w.y, w.w, w.h].every(Number.isFinite));
  if (!kept.length || !(pictureWidth > 0)) return [];
  const lineHeight = median(kept.map((w) => w.h));
  const charWidth = median(kept.map((w) => w.w / Math.max(1, [...w.text].length)));
  const byCentre = kept.map((w) => ({ w, c: w.y + w.h / 2 })).sort((a, b) => a.c - b.c);
  const rows: Array<{ centre: number; words: WordBox[] }> = [];
  for (const { w, c } of byCentre) {
    const last = rows.at(-1);
    if (last && Math.abs(c - last.centre) <= 0.6 * lineHeight) {
      last.centre = (last.centre * last.words.length + c) / (last.words.length + 1);
      last.words.push(w);
    } else rows.push({ centre: c, words: [w] });
  }
  const pct = (x: number) => Math.min(100, Math.max(0, Math.round((x / pictureWidth) * 1000) / 10));
  return rows.slice(0, MAX_ROWS).map((r) => {
    const cells: Array<OcrCell & { right: number }> = [];
    for (const w of [...r.words].sort((a, b) => a.x - b.x)) {
      const prev = cells.at(-1);
      if (prev && w.x - prev.right <= 1.6 * charWidth) {
        prev.text = `${prev.text} ${w.text}`.slice(0, MAX_CELL_CHARS);
        prev.right = Math.max(prev.right, w.x + w.w);
      } else if (cells.length < MAX_CELLS) {
        cells.push({ x: pct(w.x), text: w.text.slice(0, MAX_CELL_CHARS), right: w.x + w.w });
      }
    }
    return { cells: cells.map(({ x, text }) => ({ x, text })) };
  });
}

export function readingQuality(pages: readonly OcrPage[]): { chars: number; rows: number; digitRows: number } {
  let chars = 0, rows = 0, digitRows = 0;
  for (const p of pages) for (const r of p.rows) {
    const text = r.cells.map((c) => c.text).join('');
    if (text.trim() === '') continue;
    rows++;
    chars += text.replace(/\s/g, '').length;
    if (/\d/.test(text)) digitRows++;
  }
  return { chars, rows, digitRows };
}

export function readingIsGood(r: OcrReading | null | undefined): boolean {
  return !!r && r.rows >= 6 && r.chars >= 80 && r.digitRows >= 1 && Number.isFinite(r.meanConfidence) && r.meanConfidence >= 60;
}

/** The words' mean confidence, over those with text; 0 when none has any. */
export function meanConfidence(words: readonly WordBox[]): number {
  const seen = words.filter((w) => squeeze(w.text) !== '');
  return seen.length ? seen.reduce((s, w) => s + w.confidence, 0) / seen.length : 0;
}

export function readingFromWords(words: readonly WordBox[], pictureWidth: number): OcrReading {
  const rows = layOutWords(words, pictureWidth);
  const pages = rows.length ? [{ rows }] : [];
  return { pages, ...readingQuality(pages), meanConfidence: meanConfidence(words) };
}

/** What the user is shown: cells joined by two blanks, empty rows left out, one row a line. */
export function readingText(r: OcrReading): string {
  return r.pages.flatMap((p) => p.rows.map((row) => row.cells.map((c) => c.text).join('  ').trim()))
    .filter((t) => t !== '').join('\n');
}

/** OCR languages by the interface language. */
export function ocrLanguages(lang: string): string[] {
  return lang === 'hi' ? ['eng', 'hin'] : lang === 'gu' ? ['eng', 'guj'] : ['eng'];
}
