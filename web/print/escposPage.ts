// The way back from printer bytes to a page: styled lines read from an ESC/POS stream, and an
// HTML document of roll width for the print window. QR codes and pictures are left out.
import { ESC, GS, LF } from './escpos';

export interface SlipLine {
  text: string;
  /** 0 left, 1 centre, 2 right. */
  align: 0 | 1 | 2;
  bold: boolean;
  w: number;
  h: number;
}

export function escPosLines(bytes: ArrayLike<number>): SlipLine[][] {
  const pages: SlipLine[][] = [];
  let page: SlipLine[] = [];
  let text = '';
  let align: 0 | 1 | 2 = 0;
  let bold = false;
  let w = 1;
  let h = 1;
  const at = (i: number): number => (i < bytes.length ? bytes[i] & 0xff : 0);
  const close = () => {
    page.push({ text, align, bold, w, h });
    text = '';
  };
  const closeIfAny = () => { if (text !== '') close(); };

  let i = 0;
  while (i < bytes.length) {
    const b = at(i);
    if (b === LF) {
      close();
      i += 1;
    } else if (b === ESC) {
      const cmd = at(i + 1);
      const arg = at(i + 2);
      if (cmd === 64) {
        align = 0; bold = false; w = 1; h = 1;
        i += 2;
      } else if (cmd === 97) {
        const a = arg % 48;
        align = a === 1 ? 1 : a === 2 ? 2 : 0;
        i += 3;
      } else if (cmd === 69) {
        bold = (arg & 1) === 1;
        i += 3;
      } else if (cmd === 33) {
        bold = (arg & 8) !== 0;
        h = arg & 16 ? 2 : 1;
        w = arg & 32 ? 2 : 1;
        i += 3;
      } else if (cmd === 100) {
        closeIfAny();
        for (let k = 0; k < arg; k += 1) page.push({ text: '', align, bold, w, h });
        i += 3;
      } else if (cmd === 112) {
        i += 5;
      } else {
        i += 3;
      }
    } else if (b === GS) {
      const cmd = at(i + 1);
      const arg = at(i + 2);
      if (cmd === 33) {
        w = ((arg >> 4) & 7) + 1;
        h = (arg & 7) + 1;
        i += 3;
      } else if (cmd === 86) {
        i += 1 + (arg === 65 || arg === 66 ? 3 : 2);
        closeIfAny();
        pages.push(page);
        page = [];
      } else if (cmd === 40 && arg === 107) {
        i += 1 + 4 + at(i + 3) + at(i + 4) * 256;
      } else if (cmd === 118 && arg === 48) {
        i += 1 + 7 + (at(i + 4) + at(i + 5) * 256) * (at(i + 6) + at(i + 7) * 256);
      } else {
        i += 3;
      }
    } else {
      if (b >= 32 && b <= 126) text += String.fromCharCode(b);
      i += 1;
    }
  }
  closeIfAny();
  while (page.length > 0 && page[page.length - 1].text === '') page.pop();
  if (page.length > 0) pages.push(page);
  return pages.filter((p) => p.some((l) => l.text.trim() !== ''));
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

const ALIGN_WORDS = ['left', 'center', 'right'] as const;

function lineHtml(l: SlipLine): string {
  const align = ALIGN_WORDS[l.align];
  const style = [`text-align:${align}`, `height:${(1.2 * l.h).toFixed(1)}em`];
  if (l.bold) style.push('font-weight:700');
  let inner = l.text === '' ? '&nbsp;' : escapeHtml(l.text);
  if (l.w > 1 || l.h > 1) {
    inner = `<span style="display:inline-block;transform:scale(${l.w},${l.h});transform-origin:${align} top">${inner}</span>`;
  }
  return `<div style="${style.join(';')}">${inner}</div>`;
}

/** A whole HTML document of roll width: one section per page, a page break between pages. */
export function escPosHtml(bytes: ArrayLike<number>, paperMm: number): string {
  const textMm = paperMm === 80 ? 72 : 48;
  const columns = paperMm === 80 ? 48 : 32;
  const fontMm = (textMm / columns / 0.6).toFixed(3);
  const sideMm = (paperMm === 80 ? 80 : 58) - textMm;
  const pages = escPosLines(bytes);
  const sections = pages.map((page, i) => {
    const brk = i < pages.length - 1 ? ' style="page-break-after:always;break-after:page"' : '';
    return `<section${brk}>${page.map(lineHtml).join('')}</section>`;
  });
  return '<!doctype html><html><head><meta charset="utf-8"><title>Slip</title><style>'
    + '@page{margin:0}'
    + `body{margin:0;font-family:monospace;font-size:${fontMm}mm;line-height:1.2em;width:${textMm}mm;`
    + `padding:2mm ${sideMm / 2}mm;white-space:pre}`
    + `</style></head><body>${sections.join('')}</body></html>`;
}
