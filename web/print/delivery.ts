// Document delivery: the cloud renders every printed or shared form of a document. These are the
// wrappers under /billing-deliveries, the template rule, and the page images with their cache.
import { lookStamp } from '../cloud/cache/lookStamp';
import { apiBase, downloadBlob } from '../cloud/api';
import { allowed, getJson, p, postJson, query } from '../cloud/endpoints/request';
import { currentBusinessId } from '../cloud/session';
import { markText, translateWith } from '../i18n/translate';
import type { TradeProfile } from '../trades/profileTypes';
import type { SlipOptions, ThermalDocument } from './slip';

export const TEMPLATE_STYLES = [
  ['CLASSICAL', markText('Classic')], ['MINIMAL', markText('Minimal')], ['BRAND_FORWARD', markText('Letterhead')],
  ['MODERN', markText('Modern')], ['BOLD_HEADER', markText('Bold header')], ['ELEGANT_SERIF', markText('Elegant serif')],
  ['COMPACT', markText('Compact')], ['RETAIL', markText('Retail')], ['WHOLESALE', markText('Wholesale')],
  ['PHARMACY', markText('Pharmacy')], ['RESTAURANT', markText('Restaurant')], ['GARMENTS', markText('Garments')],
  ['SERVICES', markText('Services')], ['TRANSPORT', markText('Transport')], ['EXPORT', markText('Export / SEZ')],
  ['COLOURFUL', markText('Colourful')], ['MONOCHROME', markText('Monochrome')], ['KIRANA', markText('Kirana')],
  ['AUTO_PARTS', markText('Auto parts')], ['AUTO_WORKSHOP', markText('Workshop')], ['ELECTRONICS', markText('Electronics')],
] as const;
export type TemplateStyle = (typeof TEMPLATE_STYLES)[number][0];

export const DOCUMENT_TYPE_ALIASES = {
  INVOICE: ['invoice'],
  ESTIMATE: ['estimate', 'quotation', 'proforma'],
  CREDIT_NOTE: ['creditNote'],
  SALES_DEBIT_NOTE: ['salesDebitNote'],
  DELIVERY_CHALLAN: ['challan'],
  RECEIPT: ['receipt'],
  SALES_ORDER: ['salesOrder'],
  PURCHASE_ORDER: ['purchaseOrder'],
  SUPPLIER_DEBIT_NOTE: ['supplierDebitNote'],
  PURCHASE_BILL: ['purchaseBill'],
  JOB_ORDER: ['jobOrder'],
} as const satisfies Record<string, readonly string[]>;
export type DeliveryDocType = keyof typeof DOCUMENT_TYPE_ALIASES;
export const DOCUMENT_TYPES = Object.keys(DOCUMENT_TYPE_ALIASES) as DeliveryDocType[];

export const PRINT_FORMATS = [
  ['A4', 'A4'], ['A5', 'A5'], ['THERMAL_80', '80mm'], ['THERMAL_58', '58mm'],
] as const;
export type PrintFormat = (typeof PRINT_FORMATS)[number][0];
export const PRINT_FORMAT_IDS: readonly PrintFormat[] = PRINT_FORMATS.map(([id]) => id);

export const COPY_KINDS = [
  ['ORIGINAL', markText('Original'), 'Original for recipient'],
  ['DUPLICATE', markText('Duplicate'), 'Duplicate for transporter'],
  ['TRIPLICATE', markText('Triplicate'), 'Triplicate for supplier'],
] as const;
export type CopyKind = (typeof COPY_KINDS)[number][0];
export const COPY_KIND_IDS: readonly CopyKind[] = COPY_KINDS.map(([id]) => id);

/** The text printed on a copy (on slips folded to upper case). */
export function copyText(kind: CopyKind): string {
  return COPY_KINDS.find(([id]) => id === kind)?.[2] ?? kind;
}

export const BULK_PDF_MAX = 200;

export interface TemplateCatalogue {
  templates: Array<{ id: string; defaultFor?: string[] }>;
  defaults: Record<string, string>;
}

export interface UpiBox {
  qr: { size: number; path: string };
  lines: string[];
}

export interface DocumentPreview {
  document: ThermalDocument;
  slip: SlipOptions & { upiBox?: UpiBox | 'none' | null };
}

export interface DocumentPages {
  printFormat: PrintFormat;
  pageCount: number;
  pages: Array<{ image: string; width: number; height: number }>;
}

export interface DeliveryRecord {
  id: string;
  channel: 'EMAIL' | 'WHATSAPP' | 'LINK' | 'PRINT';
  status: 'CREATED' | 'SENT' | 'FAILED' | 'REVOKED';
  createdAt: string;
  recipientEmail?: string | null;
  shareUrl?: string | null;
  shareExpiresAt?: string | null;
  events?: Array<{ type: string }>;
  failureReason?: string | null;
}

export interface BulkPdfStatus {
  status: string;
  done?: number;
  total?: number;
  fileName?: string;
  error?: string;
}

function docPath(documentType: string, id: string, tail: string): string {
  const type = allowed(documentType, DOCUMENT_TYPES);
  return `${p`/billing-deliveries/documents/${type}/${id}`}/${tail}`;
}

function formatOf(format: string): PrintFormat {
  return allowed(format, PRINT_FORMAT_IDS);
}

function copiesText(copies?: readonly CopyKind[] | null): string | undefined {
  if (!copies || copies.length === 0) return undefined;
  return copies.map((c) => allowed(c, COPY_KIND_IDS)).join(',');
}

export async function listDocumentTemplates(): Promise<TemplateCatalogue> {
  return getJson<TemplateCatalogue>('/billing-deliveries/templates');
}

export async function previewDocument(documentType: string, id: string, printFormat: PrintFormat,
  template?: string | null): Promise<DocumentPreview> {
  return getJson<DocumentPreview>(docPath(documentType, id, 'preview')
    + query({ printFormat: formatOf(printFormat), template }));
}

export interface PagesOptions {
  template?: string | null;
  copies?: readonly CopyKind[] | null;
  width?: number | null;
}

export function pagesPath(documentType: string, id: string, printFormat: PrintFormat, opts: PagesOptions = {}): string {
  return docPath(documentType, id, 'pages') + query({
    printFormat: formatOf(printFormat), template: opts.template, copies: copiesText(opts.copies),
    width: opts.width ?? undefined,
  });
}

export async function downloadDocumentPdf(documentType: string, id: string, printFormat: PrintFormat,
  opts: { template?: string | null; copies?: readonly CopyKind[] | null } = {}): Promise<Blob> {
  return downloadBlob(docPath(documentType, id, 'pdf')
    + query({ printFormat: formatOf(printFormat), template: opts.template, copies: copiesText(opts.copies) }));
}

export async function downloadDocumentPng(documentType: string, id: string, printFormat: PrintFormat,
  template?: string | null): Promise<Blob> {
  return downloadBlob(docPath(documentType, id, 'pdf') + query({ printFormat: formatOf(printFormat), template, as: 'png' }));
}

export async function createShareLink(documentType: string | null | undefined, id: string,
  printFormat: PrintFormat = 'A4', template?: string | null): Promise<{ shareUrl: string }> {
  const body: Record<string, unknown> = { printFormat: formatOf(printFormat) };
  if (template) body.template = template;
  const reply = await postJson<{ shareUrl: string }>(docPath(documentType || 'INVOICE', id, 'share-link'), body);
  return { ...reply, shareUrl: absoluteApiUrl(reply.shareUrl) };
}

export async function emailDocument(documentType: string, id: string, recipientEmail: string, printFormat: PrintFormat,
  template?: string | null): Promise<unknown> {
  const body: Record<string, unknown> = { channel: 'EMAIL', recipientEmail, printFormat: formatOf(printFormat) };
  if (template) body.template = template;
  return postJson(docPath(documentType, id, 'send'), body);
}

export async function listDocumentDeliveries(documentType: string, documentId: string): Promise<DeliveryRecord[]> {
  return getJson<DeliveryRecord[]>(`/billing-deliveries${query({ documentType: allowed(documentType, DOCUMENT_TYPES), documentId })}`);
}

export async function revokeDelivery(id: string): Promise<unknown> {
  return postJson(p`/billing-deliveries/${id}/revoke`, {});
}

export async function startBulkPdf(documentType: string, ids: readonly string[], printFormat: PrintFormat,
  copies?: readonly CopyKind[] | null): Promise<{ jobId: string }> {
  if (ids.length === 0 || ids.length > BULK_PDF_MAX) {
    throw new RangeError(translateWith('One PDF holds 1 to {0} bills.', BULK_PDF_MAX));
  }
  const body: Record<string, unknown> = { ids: [...ids], printFormat: formatOf(printFormat) };
  const c = copiesText(copies);
  if (c) body.copies = c.split(',');
  return postJson<{ jobId: string }>(`${p`/billing-deliveries/documents/${allowed(documentType, DOCUMENT_TYPES)}`}/bulk-pdf`, body);
}

export async function getBulkPdf(jobId: string): Promise<BulkPdfStatus> {
  return getJson<BulkPdfStatus>(p`/billing-deliveries/bulk-pdf/${jobId}`);
}

export async function downloadBulkPdf(jobId: string): Promise<Blob> {
  return downloadBlob(`${p`/billing-deliveries/bulk-pdf/${jobId}`}/file`);
}

/** Share links come back as paths: give them the API's origin. Full addresses stay as they are. */
export function absoluteApiUrl(path: string): string {
  if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(path)) return path;
  let origin = '';
  try {
    origin = new URL(apiBase(), typeof location === 'undefined' ? 'http://localhost' : location.href).origin;
  } catch {
    origin = '';
  }
  return origin + (path.startsWith('/') ? path : `/${path}`);
}

/** The template a document type prints with; the first rule that finds one wins. */
export function defaultTemplateFor(catalogue: TemplateCatalogue | null | undefined, documentType: string,
  profile?: Pick<TradeProfile, 'templates'> | null): string {
  const aliases: readonly string[] = DOCUMENT_TYPE_ALIASES[documentType as DeliveryDocType] ?? [];
  const own = catalogue?.defaults?.[documentType];
  if (own) return own;
  const named = catalogue?.templates?.find((t) => (t.defaultFor ?? []).some((a) => aliases.includes(a)));
  if (named) return named.id;
  if (profile) {
    for (const alias of aliases) {
      const t = profile.templates.defaults[alias];
      if (t) return t;
    }
    const any = profile.templates.defaults['*'];
    if (any) return any;
  }
  const all = catalogue?.defaults?.ALL;
  if (all) return all;
  return 'CLASSICAL';
}

// ---- page images and their cache ---------------------------------------------------------------

export interface CacheEntry<T> {
  value: T;
  storedAt: number;
  etag: string | null;
  fresh: boolean;
}

/** The per-shop response cache as this module uses it. */
export interface PageCacheStore {
  get<T>(shop: string, key: string, opts: { freshMs: number; maxAgeMs: number }): Promise<CacheEntry<T> | null>;
  put(shop: string, key: string, value: unknown, opts: { bytes: number; etag?: string | null }): Promise<void>;
}

/** A small in-memory cache, least recently used out first, until the shared one is installed. */
export function memoryPageCache(limitBytes = 16 * 1024 * 1024, now: () => number = Date.now): PageCacheStore {
  const entries = new Map<string, { value: unknown; storedAt: number; bytes: number; etag: string | null }>();
  let used = 0;
  return {
    async get<T>(shop: string, key: string, opts: { freshMs: number; maxAgeMs: number }) {
      const k = `${shop}\u0000${key}`;
      const e = entries.get(k);
      if (!e) return null;
      const age = now() - e.storedAt;
      if (age > opts.maxAgeMs) {
        entries.delete(k);
        used -= e.bytes;
        return null;
      }
      entries.delete(k);
      entries.set(k, e);
      return { value: e.value as T, storedAt: e.storedAt, etag: e.etag, fresh: age < opts.freshMs };
    },
    async put(shop: string, key: string, value: unknown, opts: { bytes: number; etag?: string | null }) {
      if (opts.bytes > limitBytes / 4) return;
      const k = `${shop}\u0000${key}`;
      const old = entries.get(k);
      if (old) {
        entries.delete(k);
        used -= old.bytes;
      }
      while (used + opts.bytes > limitBytes && entries.size > 0) {
        const [oldest, e] = entries.entries().next().value as [string, { bytes: number }];
        entries.delete(oldest);
        used -= e.bytes;
      }
      entries.set(k, { value, storedAt: now(), bytes: opts.bytes, etag: opts.etag ?? null });
      used += opts.bytes;
    },
  };
}

let pageCache: PageCacheStore = memoryPageCache();

export function installPageCache(store: PageCacheStore): void {
  pageCache = store;
}

export const PAGE_CACHE_MAX_WIDTH = 1200;
export const ISSUED_FRESH_MS = 6 * 60 * 60_000;
export const DRAFT_FRESH_MS = 60_000;
export const PAGE_CACHE_MAX_AGE_MS = 7 * 24 * 60 * 60_000;


export interface PagesCacheHint {
  stamp: string;
  issued: boolean;
  onCached?: (pages: DocumentPages) => void;
}

export async function getDocumentPages(documentType: string, id: string, printFormat: PrintFormat,
  opts: PagesOptions = {}, hint?: PagesCacheHint | null): Promise<DocumentPages> {
  const path = pagesPath(documentType, id, printFormat, opts);
  const shop = currentBusinessId();
  const width = opts.width ?? 0;
  if (!hint || !shop || width > PAGE_CACHE_MAX_WIDTH) return getJson<DocumentPages>(path);
  const key = ['pages', documentType, id, printFormat, opts.template || '-', (opts.copies ?? []).join(','), width,
    hint.stamp, lookStamp(shop)].join(':');
  const cacheOpts = { freshMs: hint.issued ? ISSUED_FRESH_MS : DRAFT_FRESH_MS, maxAgeMs: PAGE_CACHE_MAX_AGE_MS };
  const cached = await pageCache.get<DocumentPages>(shop, key, cacheOpts).catch(() => null);
  if (cached?.fresh) return cached.value;
  if (cached) hint.onCached?.(cached.value);
  try {
    const pages = await getJson<DocumentPages>(path);
    const text = JSON.stringify(pages);
    await pageCache.put(shop, key, pages, { bytes: text.length * 2 }).catch(() => undefined);
    return pages;
  } catch (error) {
    if (cached) return cached.value;
    throw error;
  }
}
