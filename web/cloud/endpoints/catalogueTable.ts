// Catalogue operations as data: one row per cloud operation, turned into a named call by one
// builder, so no screen writes a method or a path and every value reaches the path encoded.
import { editReasonOption, rawDownload } from '../api';
import type { SavedFile } from '../desktop';
import { saveCsvExport } from './files';
import { allowed, del, getJson, itemsOf, patchJson, postJson, putJson, query, readAllPages, seg, type QueryValue }
  from './request';

export type Method = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

/**
 * What a row may say beyond its method and path:
 * - `caller`: a POST that makes a record or moves money; the call takes the caller's idempotency key,
 *   so a retry of the same action (or its queued copy) lands once. Without one the client makes one.
 * - `fresh`: a POST whose key the client makes anew for every call.
 * - `queue`: the offline keep may queue this write while the cloud cannot be reached.
 * - `reason`: the caller's reason goes out as X-Edit-Reason.
 * - `raw`: a binary download (answers a Blob).
 * - `csv`: an export inside the envelope as {csv, fileName}, saved as a CSV file.
 * - `all`: a list read page by page up to the page limit, unless the caller names a page.
 */
export type Flag = 'caller' | 'fresh' | 'queue' | 'reason' | 'raw' | 'csv' | 'all';

/**
 * A row: [method, path template, ...flags]. "{id}" is one path segment given by the caller, "{trade}"
 * the trade's section (checked against TRADE_PATH_SECTIONS); a query after "?" holds defaults.
 */
export type Row = readonly [Method, string, ...Flag[]];
export type OperationTable = Readonly<Record<string, Row>>;

export type KeyRule = 'caller' | 'fresh' | 'none';

/** A row read out, for the offline keep and other readers of the catalogue. */
export interface Operation {
  name: string;
  method: Method;
  /** The path template without its query. */
  path: string;
  /** Query keys sent unless the caller gives them. */
  defaults: Readonly<Record<string, string>>;
  key: KeyRule;
  queueable: boolean;
  reason: boolean;
  raw: boolean;
  csv: boolean;
  allPages: boolean;
  /** Number of "{id}" values the call takes first. */
  ids: number;
}

/** Trade sections that have their own credit claims; the first is the default. */
export const TRADE_PATH_SECTIONS = ['pharmacy', 'lab', 'care', 'optical'] as const;
export type TradePathSection = (typeof TRADE_PATH_SECTIONS)[number];

/** Rows per page when a list is read page by page. */
export const ALL_PAGES_LIMIT = 100;

export type Query = Record<string, QueryValue>;

export interface ReadOptions {
  trade?: TradePathSection;
}

export interface WriteOptions {
  /** Query keys of the few writes that take them. */
  query?: Query;
  reason?: string | null;
  trade?: TradePathSection;
}

export interface KeyedWriteOptions extends WriteOptions {
  key?: string | null;
}

type Id = string | number;

/** The "{id}" values a path template takes, in order. */
export type IdsOf<P extends string> = P extends `${string}{id}${infer Rest}` ? [Id, ...IdsOf<Rest>] : [];

type Template<R extends Row> = R[1] extends `${infer P}?${string}` ? P : R[1];
type Has<R extends Row, F extends Flag> = F extends R[number] ? true : false;

type ReadCall<R extends Row, Answer> = (...args: [...IdsOf<Template<R>>, query?: Query, options?: ReadOptions]) => Promise<Answer>;
type WriteOpts<R extends Row> = Has<R, 'caller'> extends true ? KeyedWriteOptions : WriteOptions;

/** The call a row becomes. */
export type CallOf<R extends Row> =
  R[0] extends 'GET'
    ? Has<R, 'raw'> extends true ? ReadCall<R, Blob>
      : Has<R, 'csv'> extends true ? ReadCall<R, SavedFile | null>
        : <T = unknown>(...args: [...IdsOf<Template<R>>, query?: Query, options?: ReadOptions]) => Promise<T>
    : R[0] extends 'DELETE'
      ? <T = unknown>(...args: [...IdsOf<Template<R>>, options?: WriteOptions]) => Promise<T>
      : <T = unknown>(...args: [...IdsOf<Template<R>>, body?: unknown, options?: WriteOpts<R>]) => Promise<T>;

export type Calls<T extends OperationTable> = { readonly [N in keyof T]: CallOf<T[N]> };

// ---- reading rows ------------------------------------------------------------------------------

function countIds(template: string): number {
  return template.split('{id}').length - 1;
}

export function operationOf(name: string, row: Row): Operation {
  const [method, template, ...flags] = row;
  const at = template.indexOf('?');
  const path = at >= 0 ? template.slice(0, at) : template;
  const defaults: Record<string, string> = {};
  if (at >= 0) for (const [k, v] of new URLSearchParams(template.slice(at + 1))) defaults[k] = v;
  const has = (f: Flag) => flags.includes(f);
  return {
    name, method, path, defaults: Object.freeze(defaults),
    key: has('caller') ? 'caller' : has('fresh') ? 'fresh' : 'none',
    queueable: has('queue'), reason: has('reason'), raw: has('raw'), csv: has('csv'), allPages: has('all'),
    ids: countIds(path),
  };
}

export function operationsOf(table: OperationTable): Operation[] {
  return Object.entries(table).map(([name, row]) => operationOf(name, row));
}

/** The path with every "{id}" replaced by one encoded segment and "{trade}" by a known section. */
export function fillPath(template: string, ids: readonly unknown[], trade?: string): string {
  let next = 0;
  return template.replace(/\{(id|trade)\}/g, (_, what: string) => {
    if (what === 'trade') return allowed(trade ?? TRADE_PATH_SECTIONS[0], TRADE_PATH_SECTIONS);
    return seg(ids[next++] as Id);
  });
}

// ---- the builder -------------------------------------------------------------------------------

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** Every page of a list while the reply says there are more; any other reply is answered as it came. */
async function readEvery(pageAt: (page: number) => Promise<unknown>): Promise<unknown> {
  const first = await pageAt(1);
  if (!isObject(first) || Number((first.pagination as { totalPages?: unknown } | undefined)?.totalPages ?? 1) <= 1) {
    return first;
  }
  return readAllPages<unknown>((page) => (page === 1 ? Promise.resolve({ ...first, items: itemsOf(first) }) : pageAt(page)));
}

function callFor(op: Operation, emptyBody: boolean): (...args: unknown[]) => Promise<unknown> {
  // Async, so a refused id or section fails the promise like any other refusal.
  return async (...args: unknown[]) => {
    const ids = args.slice(0, op.ids);
    const rest = args.slice(op.ids);
    if (op.method === 'GET') {
      const asked = (rest[0] ?? {}) as Query;
      const options = (rest[1] ?? {}) as ReadOptions;
      const path = fillPath(op.path, ids, options.trade);
      const url = (q: Query) => path + query({ ...op.defaults, ...q });
      if (op.raw) return rawDownload(url(asked));
      if (op.csv) return getJson<{ csv: string; fileName: string }>(url(asked)).then(saveCsvExport);
      if (op.allPages && (asked.page === undefined || asked.page === null)) {
        return readEvery((page) => getJson(url({ limit: ALL_PAGES_LIMIT, ...asked, page })));
      }
      return getJson(url(asked));
    }
    const body = op.method === 'DELETE' ? undefined : rest[0];
    const options = ((op.method === 'DELETE' ? rest[0] : rest[1]) ?? {}) as KeyedWriteOptions;
    const url = fillPath(op.path, ids, options.trade) + query({ ...op.defaults, ...(options.query ?? {}) });
    const headers = op.reason ? editReasonOption(options.reason)?.headers : undefined;
    switch (op.method) {
      case 'POST': {
        const sent = body === undefined && emptyBody ? {} : body;
        return postJson(url, sent, op.key === 'caller' ? options.key : undefined, headers);
      }
      case 'PUT': return putJson(url, body, headers);
      case 'PATCH': return patchJson(url, body, headers);
      default: return del(url, headers);
    }
  };
}

/**
 * The named calls of a table. `emptyBody`: a POST given no body sends an empty JSON object (the
 * trade desks' cloud expects one).
 */
export function buildCalls<T extends OperationTable>(table: T, emptyBody = false): Calls<T> {
  const calls: Record<string, (...args: unknown[]) => Promise<unknown>> = {};
  for (const op of operationsOf(table)) calls[op.name] = callFor(op, emptyBody);
  return Object.freeze(calls) as unknown as Calls<T>;
}
