// The member card (86 x 54 mm) and the fee-paid certificate, as HTML pages for the print window.
// Pure: the labels come translated, every text is escaped.
import { markText, translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Enrolment } from './rules';

const esc = (v: unknown) => String(v ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
const PICTURE = /^data:image\/(png|jpeg);base64,[A-Za-z0-9+/=]+$/;

/** The others on a family plan, split at commas, line breaks and slashes. */
export function familyNames(value: unknown): string {
  return text(value).split(/[,\n/]+/).map((s) => s.trim()).filter(Boolean).join(', ');
}

export function memberCardHtml(e: Pick<Enrolment, 'customerName' | 'customerPhone' | 'planName' | 'validTill' | 'photo' | 'tradeFields'>, shop: string): string {
  const name = text(e.customerName);
  const f = e.tradeFields ?? {};
  const rows: [string, string][] = [
    [markText('Member no.'), text(f.memberNo)], [markText('Plan'), text(e.planName)], [markText('Valid till'), text(e.validTill)], [markText('Trainer'), text(f.trainerName)],
    [markText('Locker no.'), text(f.lockerNo)], [markText('Access card no.'), text(f.accessCardNo)], [markText('Phone'), text(e.customerPhone)], [markText('Others on this plan'), familyNames(f.familyMembers)],
  ];
  const photo = e.photo && PICTURE.test(e.photo) ? `<img src="${esc(e.photo)}" alt="">` : `<span>${esc((name.charAt(0) || '?').toUpperCase())}</span>`;
  const table = rows.filter(([, v]) => v).map(([k, v]) => `<tr><th>${esc(translate(k))}</th><td>${esc(v)}</td></tr>`).join('');
  return `<!doctype html><html><head><meta charset="utf-8"><title>${esc(translate('Member'))} - ${esc(name)}</title><style>
@page{size:86mm 54mm;margin:0}body{margin:0;font-family:Arial,sans-serif}
.card{box-sizing:border-box;width:86mm;height:54mm;padding:4mm;border:0.3mm solid #999;overflow:hidden}
.shop{font-size:9pt;font-weight:bold;border-bottom:0.2mm solid #999;padding-bottom:1mm;margin-bottom:2mm}
.body{display:flex;gap:3mm}.photo{width:20mm;height:24mm;border:0.2mm solid #999;display:flex;align-items:center;justify-content:center;font-size:18pt;flex:none}
.photo img{width:100%;height:100%;object-fit:cover}.name{font-weight:bold;font-size:10pt;margin-bottom:1mm}
table{font-size:7pt;border-collapse:collapse}th{text-align:left;font-weight:normal;color:#555;padding-right:2mm}
</style></head><body><div class="card"><div class="shop">${esc(shop.toUpperCase())}</div><div class="body"><div class="photo">${photo}</div>
<div><div class="name">${esc(name)}</div><table>${table}</table></div></div></div></body></html>`;
}

export interface FeeCertificate {
  studentName: string | null; payerName: string | null; classBatch: string | null; from: string; to: string;
  payments: { date: string; amountPaise: number; mode: string | null; billNumber: string | null }[]; totalPaidPaise: number; stillOwedPaise: number;
}

export function feeCertificateHtml(c: FeeCertificate, shop: string, today: string): string {
  const info: [string, string][] = [[markText('Student'), text(c.studentName) || text(c.payerName)], [markText('Paid by'), text(c.payerName)],
    [markText('Class / batch'), text(c.classBatch)], [markText('Period'), `${c.from} – ${c.to}`]];
  const rows = info.filter(([, v]) => v).map(([k, v]) => `<tr><th>${esc(translate(k))}</th><td>${esc(v)}</td></tr>`).join('');
  const paid = c.payments.length === 0 ? `<p>${esc(translate('No payment was received in this period.'))}</p>`
    : `<table class="pay"><thead><tr><th>${esc(translate('Date'))}</th><th>${esc(translate('Bill'))}</th><th>${esc(translate('Mode'))}</th><th class="n">${esc(translate('Amount'))}</th></tr></thead><tbody>${
      c.payments.map((p) => `<tr><td>${esc(p.date)}</td><td>${esc(p.billNumber ?? '')}</td><td>${esc(p.mode ?? '')}</td><td class="n">${esc(formatMoney(p.amountPaise))}</td></tr>`).join('')
    }</tbody><tfoot><tr><td colspan="3">${esc(translate('Total fee paid'))}</td><td class="n">${esc(formatMoney(c.totalPaidPaise))}</td></tr></tfoot></table>`;
  const owed = c.stillOwedPaise > 0 ? `<p>${esc(translate('Still to pay on issued bills'))}: <b>${esc(formatMoney(c.stillOwedPaise))}</b></p>` : '';
  return `<!doctype html><html><head><meta charset="utf-8"><title>${esc(translate('Fee paid certificate'))}</title><style>
body{font-family:Arial,sans-serif;font-size:14px;margin:28px;max-width:720px}h1{font-size:20px}h2{text-align:center;font-size:17px}
table{border-collapse:collapse;margin:10px 0}th{text-align:left;padding:4px 12px 4px 0}.pay{width:100%}.pay th,.pay td{border:1px solid #999;padding:4px 6px}
.n{text-align:right}.sign{margin-top:48px;text-align:right}.sign div{display:inline-block;width:180px;border-top:1px solid #000;padding-top:4px;text-align:center}
</style></head><body><h1>${esc(shop)}</h1><h2>${esc(translate('Fee paid certificate'))}</h2><p>${esc(translate('This is to certify that the fee shown below was received.'))}</p>
<table>${rows}</table>${paid}${owed}<p>${esc(translate('Made on'))}: ${esc(today)}</p><div class="sign"><div>${esc(translate('Authorised signatory'))}</div></div></body></html>`;
}
