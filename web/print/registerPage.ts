// A register or slip on paper (an approval memo, a karigar's account, a supplier statement) as one
// self-contained page for the print dialog. Pure: it only builds text, and every text in it goes
// through the one escaper, so a name typed with markup prints as typed.
import { escapeHtml } from './escposPage';

export interface RegisterSection {
  title?: string;
  /** Label and value rows; the value sits right. */
  kv?: ReadonlyArray<readonly [string, string]>;
  head?: readonly string[];
  rows?: ReadonlyArray<readonly string[]>;
}

// Digits with money signs, grams, percents, brackets and fractions: 12.500 g, (3), 22/24, ₹1,200.00.
const NUMBER_CHARS = /^[\d\p{Sc}+\-.,\s%gG()/]*$/u;

export function isNumberCell(text: string): boolean {
  const t = text.trim();
  return /\d/.test(t) && NUMBER_CHARS.test(t);
}

const STYLE = 'h1{margin:0;font-size:22px}h2{font-size:15px;margin:18px 0 4px}table{width:100%;border-collapse:collapse}'
  + 'td,th{padding:3px 6px;border-bottom:1px solid #ddd;text-align:left}th{font-size:12px;color:#555}.n{text-align:right}'
  + '.sig{display:flex;justify-content:space-between;margin-top:48px}'
  + '.sig div{border-top:1px solid #333;padding-top:4px;width:40%;text-align:center}.f{font-size:12px;color:#555}';

const td = (text: string) => `<td${isNumberCell(text) ? ' class="n"' : ''}>${escapeHtml(text)}</td>`;

function sectionHtml(s: RegisterSection): string {
  let out = s.title ? `<h2>${escapeHtml(s.title)}</h2>` : '';
  if (s.kv && s.kv.length > 0) {
    out += `<table>${s.kv.map(([k, v]) => `<tr><td>${escapeHtml(k)}</td><td class="n">${escapeHtml(v)}</td></tr>`).join('')}</table>`;
  }
  const head = s.head ?? [];
  const rows = s.rows ?? [];
  if (head.length > 0 || rows.length > 0) {
    out += '<table>'
      + (head.length > 0 ? `<tr>${head.map((h) => `<th>${escapeHtml(h)}</th>`).join('')}</tr>` : '')
      + rows.map((r) => `<tr>${r.map(td).join('')}</tr>`).join('')
      + '</table>';
  }
  return out;
}

/** The page of a register: the shop, the title and subject, the sections, footer lines, then signatures. */
export function registerHtml(
  shopName: string, title: string, subject: string, sections: readonly RegisterSection[],
  signatures: readonly string[] = [], footers: readonly string[] = [],
): string {
  const sig = signatures.length > 0 ? `<div class="sig">${signatures.map((l) => `<div>${escapeHtml(l)}</div>`).join('')}</div>` : '';
  return '<!doctype html><meta charset="utf-8">'
    + `<title>${escapeHtml(subject)}</title>`
    + '<body style="font:14px/1.5 Arial,sans-serif;padding:32px;max-width:680px;margin:auto">'
    + `<style>${STYLE}</style>`
    + `<h1>${escapeHtml(shopName)}</h1>`
    + `<p>${escapeHtml(title)} ${escapeHtml(subject)}</p>`
    + sections.map(sectionHtml).join('')
    + footers.map((f) => `<p class="f">${escapeHtml(f)}</p>`).join('')
    + sig
    + '</body>';
}
