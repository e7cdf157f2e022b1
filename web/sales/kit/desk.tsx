// What every sales desk shares: the online notice, the list layout, the one action runner of a
// view, the buyer as frozen on a paper, and the conversion into a draft invoice.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { itemsOf } from '../../cloud/endpoints/request';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ListTabs } from '../../billing/editor/layout';
import type { BuyerSnapshot } from './types';

export const LIST_PAGE_SIZE = 20;

export const CONVERT_QUESTION = markText('This creates a DRAFT invoice with these lines. You review it and issue it yourself — nothing is issued now.');

/** Shown while offline or unreachable; noun is the desk's plural, already translated. */
export function OnlineDocsNotice({ noun }: { noun: string }) {
  const online = useOnline();
  if (online) return null;
  return (
    <div className="notice" role="status">
      {translateWith('You are offline. {0} are numbered and priced online, so they need the internet — nothing here is lost; connect and this screen fills in.', noun)}
    </div>
  );
}

/** Which screen of a desk a route opens. */
export function deskModeOf(r: Pick<Route, 'id' | 'mode'>): 'list' | 'view' | 'new' | 'edit' {
  if (r.mode === 'new') return 'new';
  if (r.id && r.mode === 'edit') return 'edit';
  return r.id ? 'view' : 'list';
}

/** The buyer as the server froze it: its name ("Customer" without one) and a GSTIN line when it has one. */
export function buyerOf(snapshot: BuyerSnapshot | null | undefined): { name: string; lines: string[] } {
  const name = (snapshot?.displayName ?? '').trim();
  const gstin = (snapshot?.gstin ?? '').trim();
  return { name: name || translate('Customer'), lines: gstin ? [`${translate('GSTIN')} ${gstin}`] : [] };
}

export function failureText(e: unknown): string {
  return e instanceof Error && e.message ? e.message : translate('That did not work');
}

export interface DocActions<K extends string> {
  busy: boolean;
  error: string | null;
  /** The open confirmation, if any. */
  asking: K | null;
  ask: (what: K | null) => void;
  /** Runs one action at a time: clears the error, awaits it, reloads; closes the confirmation either way. */
  run: (action: () => Promise<unknown>) => Promise<void>;
}

export function useDocActions<K extends string = string>(reload: () => void): DocActions<K> {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState<K | null>(null);
  const running = useRef(false);
  const latest = useRef(reload);
  latest.current = reload;
  const run = useCallback(async (action: () => Promise<unknown>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await action();
      latest.current();
    } catch (e) {
      setError(failureText(e));
    } finally {
      running.current = false;
      setBusy(false);
      setAsking(null);
    }
  }, []);
  return { busy, error, asking, ask: setAsking, run };
}

/** A conversion: one POST that answers a new DRAFT invoice, whose view opens for the clerk to review. */
export async function convertToInvoice(convert: () => Promise<unknown>, go: (r: Route) => void): Promise<string> {
  const reply = (await convert()) as { invoiceId?: unknown } | null;
  const invoiceId = reply && typeof reply.invoiceId === 'string' ? reply.invoiceId : '';
  if (!invoiceId) throw new Error(translate('That did not work'));
  go({ name: 'invoice', id: invoiceId });
  return invoiceId;
}

export interface DeskEmpty { glyph: ReactNode; title: string; body: string; example?: string }

export interface SalesDeskListProps<T> {
  title: string;
  explain: string;
  /** The desk's plural noun, translated, for the online notice. */
  noun: string;
  newLabel: string;
  onNew: () => void;
  tabs: ReadonlyArray<{ value: string; label: string }>;
  /** Page 1 of the desk's list; status is absent on the "all" tab. */
  load: (query: { page: number; limit: number; status?: string }) => Promise<unknown>;
  heads: readonly string[];
  /** A row's cells; reload reads the list again after a row action. */
  row: (doc: T, reload: () => void) => ReactNode;
  rowKey: (doc: T) => string;
  onOpen: (doc: T) => void;
  empty: DeskEmpty;
  onSignedOut?: () => void;
  /** The tab that means every status. */
  allTab?: string;
  pageSize?: number;
}

export function SalesDeskList<T>(p: SalesDeskListProps<T>) {
  const allTab = p.allTab ?? p.tabs[0]?.value ?? 'all';
  const [tab, setTab] = useState(allTab);
  const online = useOnline();
  const limit = p.pageSize ?? LIST_PAGE_SIZE;
  const list = useLoad(async () => itemsOf<T>(await p.load(tab === allTab ? { page: 1, limit } : { page: 1, limit, status: tab })).slice(0, limit),
    [tab, online], p.onSignedOut);
  const rows = list.data;
  const newButton = <button type="button" className="btn primary" onClick={p.onNew}>{p.newLabel}</button>;
  return (
    <div className="sales-desk">
      <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14 }}>
        <div style={{ flex: 1 }}>
          <h1 style={{ fontSize: 30, margin: 0 }}>{p.title}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{p.explain}</div>
        </div>
        {newButton}
      </div>
      <OnlineDocsNotice noun={p.noun} />
      {list.slow && <SlowBanner />}
      <div className="card" style={{ overflow: 'hidden' }}>
        <ListTabs options={p.tabs} value={tab} onChange={setTab} label={p.title} />
        {!rows && list.loading && <SkeletonRows count={5} />}
        {!rows && !list.loading && list.error !== null && <div style={{ padding: 16 }}><ErrorCard error={list.cause} onRetry={list.reload} /></div>}
        {rows && rows.length === 0 && (
          <div className="empty" style={{ padding: '32px 20px', textAlign: 'center' }}>
            {tab === allTab && <div aria-hidden="true" style={{ fontSize: 30 }}>{p.empty.glyph}</div>}
            <div style={{ fontWeight: 600, fontSize: 15 }}>{tab === allTab ? p.empty.title : translate('None in this state')}</div>
            <div className="muted" style={{ fontSize: 13 }}>{p.empty.body}</div>
            {tab === allTab && p.empty.example && <div className="muted" style={{ fontSize: 12 }}>{p.empty.example}</div>}
            {tab === allTab && <div style={{ marginTop: 12 }}>{newButton}</div>}
          </div>
        )}
        {rows && rows.length > 0 && (
          <div className="doc-paper-scroll">
            <table className="table sales-desk-table" style={{ width: '100%' }}>
              <thead><tr>{p.heads.map((h) => <th key={h}>{h}</th>)}</tr></thead>
              <tbody>
                {rows.map((doc) => (
                  <tr key={p.rowKey(doc)} className="clickable" tabIndex={0} onClick={() => p.onOpen(doc)}
                    onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) p.onOpen(doc); }}>
                    {p.row(doc, list.reload)}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </div>
    </div>
  );
}
