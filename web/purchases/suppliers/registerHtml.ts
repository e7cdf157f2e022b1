// A printable register page: the shop, a title and the party, then key-value tables and row tables.
// Numbers sit right; every text is escaped.
import { escapeHtml } from '../../print/escposPage';

export type RegisterSection = { kv: ReadonlyArray<readonly [string, string]> } | { title: string; head: readonly string[]; rows: ReadonlyArray<readonly string[]> };

const NUMBER = /^[-−]?\s*(₹\s*)?[-−]?[\d,]+(\.\d+)?$/;
const cell = (tag: 'td' | 'th', text: string) => `<${tag}${NUMBER.test(text.trim()) ? ' class="num"' : ''}>${escapeHtml(text)}</${tag}>`;

export function registerHtml(shopName: string, title: string, party: string, sections: readonly RegisterSection[]): string {
  const body = sections.map((s) => ('kv' in s
    ? `<table class="kv">${s.kv.map(([k, v]) => `<tr><th>${escapeHtml(k)}</th>${cell('td', v)}</tr>`).join('')}</table>`
    : `<h2>${escapeHtml(s.title)}</h2><table><thead><tr>${s.head.map((h) => `<th>${escapeHtml(h)}</th>`).join('')}</tr></thead>`
      + `<tbody>${s.rows.map((r) => `<tr>${r.map((c) => cell('td', c)).join('')}</tr>`).join('')}</tbody></table>`)).join('');
  return '<!doctype html><html><head><meta charset="utf-8"><title>' + escapeHtml(title) + '</title><style>'
    + 'body{font-family:sans-serif;font-size:12px;margin:16px}h1{font-size:16px;margin:0}h2{font-size:13px;margin:14px 0 4px}'
    + 'table{border-collapse:collapse;width:100%}th,td{border-bottom:1px solid #ccc;padding:3px 6px;text-align:left}.num{text-align:right}'
    + '.kv{width:auto}.kv th{font-weight:normal;color:#555}</style></head><body>'
    + `<div>${escapeHtml(shopName)}</div><h1>${escapeHtml(title)}</h1><div>${escapeHtml(party)}</div>${body}</body></html>`;
}
