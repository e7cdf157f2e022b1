// The printed route sheet: the day's rows grouped by route, numbered, with each route's load.
import { markText, translate } from '../../i18n/translate';
import type { DeliverySheetRow } from './marks';

export const ROUTE_SHEET = markText('Route sheet');
const LABELS = {
  day: markText('Day'), noRoute: markText('No route'), no: markText('No.'), customer: markText('Customer'), item: markText('Item'),
  usual: markText('Usual'), cans: markText('Cans with them'), done: markText('Done'), load: markText('Load for the route'), stops: markText('Stops'),
};

const esc = (s: unknown) => String(s ?? '').replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** A quantity in thousandths: 1 to 9 whole digits and at most 3 decimals; null otherwise. */
function thousandths(text: string): number | null {
  const m = /^(\d{1,9})(?:\.(\d{1,3}))?$/.exec(text.trim());
  return m ? Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')) : null;
}
const qtyText = (th: number) => `${Math.floor(th / 1000)}${th % 1000 ? `.${String(th % 1000).padStart(3, '0').replace(/0+$/, '')}` : ''}`;

export function routeLoad(rows: readonly DeliverySheetRow[]): string {
  const sums = new Map<string, { name: string; unit: string; th: number }>();
  for (const r of rows) {
    const th = thousandths(r.usualQuantity ?? '');
    if (th === null) continue;
    const key = `${r.productName}\u0000${r.unit}`;
    const s = sums.get(key) ?? { name: r.productName, unit: r.unit, th: 0 };
    s.th += th;
    sums.set(key, s);
  }
  return [...sums.values()].map((s) => [s.name, qtyText(s.th), s.unit].filter(Boolean).join(' ')).join(' · ');
}

export function routeGroups(rows: readonly DeliverySheetRow[], filter: string): { route: string | null; rows: DeliverySheetRow[] }[] {
  const f = filter.trim().toLowerCase();
  const groups: { route: string | null; rows: DeliverySheetRow[] }[] = [];
  for (const r of rows) {
    if (f && (r.route ?? '').trim().toLowerCase() !== f) continue;
    const name = (r.route ?? '').trim() || null;
    const g = groups.find((x) => x.route === name);
    if (g) g.rows.push(r); else groups.push({ route: name, rows: [r] });
  }
  return groups;
}

export function routeSheetHtml(shop: string, day: string, rows: readonly DeliverySheetRow[], filter: string): string {
  const t = (s: string) => esc(translate(s));
  const body = routeGroups(rows, filter).map((g) => {
    const cans = g.rows.some((r) => r.tracksCans);
    const trs = g.rows.map((r, i) => `<tr><td class="n">${i + 1}</td><td>${esc(r.customerName ?? '—')}${[r.customerPhone, r.note].some(Boolean) ? `<small>${esc([r.customerPhone, r.note].filter(Boolean).join(' · '))}</small>` : ''}</td>`
      + `<td>${esc(r.productName)}</td><td class="n">${esc([r.usualQuantity, r.unit].filter(Boolean).join(' '))}</td>${cans ? `<td class="n">${esc(r.cansOut ?? '')}</td>` : ''}<td class="done"></td></tr>`).join('');
    return `<h2>${g.route ? esc(g.route) : t(LABELS.noRoute)} <small>${t(LABELS.stops)}: ${g.rows.length}</small></h2>`
      + `<table><thead><tr><th>${t(LABELS.no)}</th><th>${t(LABELS.customer)}</th><th>${t(LABELS.item)}</th><th class="n">${t(LABELS.usual)}</th>${cans ? `<th class="n">${t(LABELS.cans)}</th>` : ''}<th>${t(LABELS.done)}</th></tr></thead><tbody>${trs}</tbody></table>`
      + `<p><b>${t(LABELS.load)}: ${esc(routeLoad(g.rows))}</b></p>`;
  }).join('');
  const css = '@page{size:A4;margin:12mm}body{font:12px/1.35 system-ui,sans-serif}h1{font-size:18px}h2{font-size:14px;margin:16px 0 4px;break-after:avoid}'
    + 'small{display:block;font-size:10.5px}h2 small{display:inline;margin-left:8px}table{width:100%;border-collapse:collapse}tr{break-inside:avoid}'
    + 'td,th{border:1px solid;padding:4px 6px}.n{text-align:right}.done{width:60px}';
  return `<!doctype html><html><head><meta charset="utf-8"><title>${t(ROUTE_SHEET)}</title><style>${css}</style></head><body>`
    + `<h1>${esc(shop)} - ${t(ROUTE_SHEET)}</h1><p>${t(LABELS.day)}: ${esc(day)}</p>${body}</body></html>`;
}
