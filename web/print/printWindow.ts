// The print window: whole HTML documents printed through a hidden frame, page images laid out
// on sheets or rolls, and one element of the page printed alone.
import '../styles/print.css';

export const PRINT_FRAME_LIFETIME_MS = 60_000;

export const SHEET_MM: Readonly<Record<'A4' | 'A5', { w: number; h: number }>> = {
  A4: { w: 210, h: 297 },
  A5: { w: 148, h: 210 },
};

function imagesDecoded(doc: Document | null | undefined): Promise<void> {
  const images = Array.from(doc?.images ?? []);
  return Promise.all(images.map((img) => {
    if (typeof img.decode === 'function') return img.decode().catch(() => undefined);
    if (img.complete) return undefined;
    return new Promise<void>((resolve) => {
      img.addEventListener('load', () => resolve(), { once: true });
      img.addEventListener('error', () => resolve(), { once: true });
    });
  })).then(() => undefined);
}

/**
 * Prints a whole HTML document through a hidden sandboxed frame. Resolves once the dialog was
 * asked for; nothing reports whether the clerk printed or cancelled.
 */
export function printHtml(html: string): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    const frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-same-origin allow-modals');
    frame.setAttribute('aria-hidden', 'true');
    frame.tabIndex = -1;
    Object.assign(frame.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0' });
    frame.addEventListener('load', () => {
      void imagesDecoded(frame.contentDocument).then(() => {
        try {
          frame.contentWindow?.print();
          resolve();
        } catch (error) {
          reject(error instanceof Error ? error : new Error(String(error)));
        } finally {
          setTimeout(() => frame.remove(), PRINT_FRAME_LIFETIME_MS);
        }
      });
    }, { once: true });
    frame.srcdoc = html;
    document.body.appendChild(frame);
  });
}

function imageSrc(src: string): string {
  return src.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
}

export interface PageImage {
  image: string;
  width?: number;
  height?: number;
}

/** One image per sheet, the sheet's width and 1 mm short of its height, fitted without distortion. */
export function sheetPagesHtml(pages: readonly PageImage[], paper: 'A4' | 'A5'): string {
  const size = SHEET_MM[paper];
  const imgs = pages.map((p, i) => {
    const brk = i < pages.length - 1 ? 'page-break-after:always;break-after:page;' : '';
    return `<img src="${imageSrc(p.image)}" alt="" style="${brk}">`;
  });
  return '<!doctype html><html><head><meta charset="utf-8"><title>Print</title><style>'
    + `@page{size:${paper};margin:0}html,body{margin:0;padding:0}`
    + `img{display:block;width:${size.w}mm;height:${size.h - 1}mm;object-fit:contain}`
    + `</style></head><body>${imgs.join('')}</body></html>`;
}

/** Roll pages: each image at the print width, centred by the side margins. */
export function rollPagesHtml(pages: readonly PageImage[], paperMm: 80 | 58): string {
  const widthMm = paperMm === 80 ? 72 : 48;
  const sideMm = paperMm === 80 ? 4 : 5;
  const imgs = pages.map((p, i) => {
    const brk = i < pages.length - 1 ? 'page-break-after:always;break-after:page;' : '';
    return `<img src="${imageSrc(p.image)}" alt="" style="${brk}">`;
  });
  return '<!doctype html><html><head><meta charset="utf-8"><title>Print</title><style>'
    + '@page{margin:0}html,body{margin:0;padding:0}'
    + `img{display:block;width:${widthMm}mm;height:auto;margin:0 ${sideMm}mm}`
    + `</style></head><body>${imgs.join('')}</body></html>`;
}

export function printPageImages(reply: { pages: readonly PageImage[] }, paper: 'A4' | 'A5'): Promise<void> {
  return printHtml(sheetPagesHtml(reply.pages, paper));
}

/** Prints one element alone: the style sheet's print scope hides everything else. */
export function printElement(element: Element | null): void {
  if (!element) return;
  document.body.classList.add('print-scope');
  element.classList.add('print-scope-target');
  window.addEventListener('afterprint', () => {
    document.body.classList.remove('print-scope');
    element.classList.remove('print-scope-target');
  }, { once: true });
  window.print();
}
