// Several straightened pages go up as one PDF of their JPEG pictures. Written here rather than
// with a library: one page object, one content stream and one image per page is all it takes.

export interface PdfPage { jpeg: Uint8Array; width: number; height: number }

const LONG_SIDE_PT = 842;
const enc = new TextEncoder();

/** Page size in points: the longer side 842, the other in proportion, to 2 decimals. */
export function pageSizePt(width: number, height: number): { w: number; h: number } {
  const scale = LONG_SIDE_PT / Math.max(width, height, 1);
  const r = (v: number) => Math.round(v * scale * 100) / 100;
  return { w: r(width), h: r(height) };
}

export function pagePdf(pages: readonly PdfPage[]): Uint8Array {
  const parts: Uint8Array[] = [];
  const offsets: number[] = [];
  let size = 0;
  const put = (b: Uint8Array | string) => { const u = typeof b === 'string' ? enc.encode(b) : b; parts.push(u); size += u.length; };
  const object = (n: number, body: () => void) => { offsets[n] = size; put(`${n} 0 obj\n`); body(); put('\nendobj\n'); };

  put('%PDF-1.4\n');
  object(1, () => put('<< /Type /Catalog /Pages 2 0 R >>'));
  const kids = pages.map((_, i) => `${3 + 3 * i} 0 R`).join(' ');
  object(2, () => put(`<< /Type /Pages /Kids [${kids}] /Count ${pages.length} >>`));
  pages.forEach((pg, i) => {
    const { w, h } = pageSizePt(pg.width, pg.height);
    const page = 3 + 3 * i;
    object(page, () => put(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${w} ${h}] /Resources << /XObject << /Im0 ${page + 2} 0 R >> >> /Contents ${page + 1} 0 R >>`));
    const stream = `q ${w} 0 0 ${h} 0 0 cm /Im0 Do Q`;
    object(page + 1, () => put(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`));
    object(page + 2, () => {
      put(`<< /Type /XObject /Subtype /Image /Width ${pg.width} /Height ${pg.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${pg.jpeg.length} >>\nstream\n`);
      put(pg.jpeg);
      put('\nendstream');
    });
  });
  const count = 3 + 3 * pages.length;
  const xref = size;
  let table = `xref\n0 ${count}\n0000000000 65535 f \n`;
  for (let n = 1; n < count; n++) table += `${String(offsets[n]).padStart(10, '0')} 00000 n \n`;
  put(table);
  put(`trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}
