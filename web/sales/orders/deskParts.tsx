// The few shared sales-desk pieces this desk uses (online notice, route modes, the frozen buyer,
// one action runner per view, the conversion, the paper and the advance voucher line), kept here
// until the desk reads them from the shared sales kit.
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { saveFile } from '../../cloud/bridge';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { listMyBusinesses } from '../../cloud/endpoints/businesses';
import { currentBusinessId } from '../../cloud/session';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, percentText } from '../../shell/format';
import type { Route } from '../../shell/routes/route';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import './deskParts.css';

export interface PaperLine { key: string; name: string; note?: string | null; hsn?: string | null; qty: string; rate?: string | null; gst?: string | null; taxable?: string | null; amount?: string | null }
export interface AdvanceVoucher { id: string; number: string; kind: string; gstRateBps: number; cgstPaise: number; sgstPaise: number; igstPaise: number; reviewText?: string | null }
export interface RefundVoucher { id: string; number: string; refundedOn: string; amountPaise: number }
export type Pair = readonly [string, string | null | undefined];

/** Shown while offline or unreachable; noun is the desk's plural, already translated. */
export function OnlineDocsNotice({ noun }: { noun: string }) {
  if (useOnline()) return null;
  return <div className="notice" role="status">{translateWith('You are offline. {0} are numbered and priced online, so they need the internet — nothing here is lost; connect and this screen fills in.', noun)}</div>;
}

export function deskModeOf(r: Pick<Route, 'id' | 'mode'>): 'list' | 'view' | 'new' | 'edit' {
  if (r.mode === 'new') return 'new';
  if (r.id && r.mode === 'edit') return 'edit';
  return r.id ? 'view' : 'list';
}

/** The buyer as frozen on the paper: "Customer" without a name, and a GSTIN line when it has one. */
export function buyerOf(s: { displayName?: string | null; gstin?: string | null } | null | undefined): { name: string; lines: string[] } {
  const name = (s?.displayName ?? '').trim();
  const gstin = (s?.gstin ?? '').trim();
  return { name: name || translate('Customer'), lines: gstin ? [`${translate('GSTIN')} ${gstin}`] : [] };
}

const failureText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));

/** One action at a time: clears the error, awaits, reloads; the open confirmation closes either way. */
export function useDocActions<K extends string = string>(reload: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [asking, ask] = useState<K | null>(null);
  const running = useRef(false);
  const latest = useRef(reload);
  latest.current = reload;
  const run = useCallback(async (action: () => Promise<unknown>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true); setError(null);
    try { await action(); latest.current(); } catch (e) { setError(failureText(e)); } finally { running.current = false; setBusy(false); ask(null); }
  }, []);
  return { busy, error, asking, ask, run };
}

/** A conversion answers a new DRAFT invoice, whose view opens for the clerk to review and issue. */
export async function convertToInvoice(convert: () => Promise<unknown>, go: (r: Route) => void): Promise<string> {
  const reply = (await convert()) as { invoiceId?: unknown } | null;
  const invoiceId = typeof reply?.invoiceId === 'string' ? reply.invoiceId : '';
  if (!invoiceId) throw new Error(translate('That did not work'));
  go({ name: 'invoice', id: invoiceId });
  return invoiceId;
}

const has = (v: unknown) => v !== null && v !== undefined && v !== '';
const OPTIONAL = [['rate', 'Rate'], ['gst', 'GST'], ['taxable', 'Taxable'], ['amount', 'Amount']] as const;

/** The on-screen paper, always light; the last totals pair is the grand total. */
export function DocPaper(p: { title: string; number: Pair; meta?: readonly Pair[]; partyLabel: string; party: string; partyLines?: readonly string[];
  details?: readonly Pair[]; lines: readonly PaperLine[]; totals: readonly Pair[]; notes?: string | null; terms?: string | null; children?: ReactNode }) {
  const shops = useLoad(() => listMyBusinesses(), []);
  const shop = shops.data?.find((b) => String(b.id) === currentBusinessId()) ?? null;
  const gstin = typeof shop?.gstin === 'string' ? shop.gstin.trim() : '';
  const cols = OPTIONAL.filter(([f]) => p.lines.some((l) => has(l[f])));
  const pairs = (list: readonly Pair[]) => list.filter((m) => has(m[1])).map((m) => <div key={m[0]} className="doc-paper-pair"><span>{m[0]}</span> <b>{m[1]}</b></div>);
  const details = (p.details ?? []).filter((d) => has(d[1]));
  const grand = p.totals[p.totals.length - 1];
  return (
    <>
      <article className="doc-paper so-paper" data-theme="light">
        <header className="so-paper-top">
          <div>
            <div className="so-paper-shop">{(shop?.tradeName || shop?.legalName || '').trim() || '\u00a0'}</div>
            {shop && <div className="so-paper-muted">{gstin ? <>{translate('GSTIN')} <b>{gstin}</b></> : translate('Unregistered')}</div>}
          </div>
          <div className="so-paper-title-box"><div className="so-paper-title">{p.title}</div>{pairs([p.number, ...(p.meta ?? [])])}</div>
        </header>
        <div className="so-paper-band">
          <div className="doc-paper-party">
            <div className="so-paper-label">{p.partyLabel}</div>
            <div className="so-paper-party-name">{p.party}</div>
            {(p.partyLines ?? []).filter(has).map((l) => <div key={l} className="so-paper-muted">{l}</div>)}
          </div>
          {details.length > 0 && <div className="so-paper-details"><div className="so-paper-label">{translate('Details')}</div>{pairs(details)}</div>}
        </div>
        <div className="doc-paper-scroll">
          <table className="so-paper-lines">
            <thead><tr><th>#</th><th>{translate('Item & Description')}</th><th>{translate('HSN/SAC')}</th><th className="num">{translate('Qty')}</th>
              {cols.map(([f, label]) => <th key={f} className="num">{translate(label)}</th>)}</tr></thead>
            <tbody>
              {p.lines.map((l, i) => (
                <tr key={l.key}>
                  <td>{i + 1}</td>
                  <td><b>{l.name}</b>{has(l.note) && <div className="so-paper-note">{l.note}</div>}</td>
                  <td>{has(l.hsn) ? l.hsn : '—'}</td>
                  <td className="num">{l.qty}</td>
                  {cols.map(([f]) => <td key={f} className="num">{f === 'amount' ? <b>{has(l[f]) ? l[f] : '—'}</b> : has(l[f]) ? l[f] : '—'}</td>)}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <footer className="doc-paper-foot">
          <div className="so-paper-words">
            {has(p.terms) && <section><div className="so-paper-label">{translate('Terms & conditions')}</div><div className="so-paper-text">{p.terms}</div></section>}
            {has(p.notes) && <section><div className="so-paper-label">{translate('Notes')}</div><div className="so-paper-text">{p.notes}</div></section>}
          </div>
          {grand && (
            <div className="doc-paper-totals">
              {p.totals.slice(0, -1).map((t) => <div key={t[0]} className="so-paper-sum"><span>{t[0]}</span><span className="num">{has(t[1]) ? t[1] : '—'}</span></div>)}
              <div className="so-paper-sum so-paper-grand"><span>{grand[0]}</span><span className="num">{has(grand[1]) ? grand[1] : '—'}</span></div>
            </div>
          )}
        </footer>
      </article>
      {p.children}
    </>
  );
}

/** "GST inside at 5%: CGST ₹.. · SGST ₹..", the nil-tax text for goods, or no GST. */
export function advanceGstText(v: AdvanceVoucher): string {
  if (v.kind === 'GOODS') return translate('Nil tax: advance for goods (Notification 66/2017-CT)');
  const heads = ([['CGST', v.cgstPaise], ['SGST', v.sgstPaise], ['IGST', v.igstPaise]] as const).filter(([, p]) => p > 0);
  if (heads.length === 0) return translate('No GST on this advance');
  return translateWith('GST inside at {0}%: {1}', percentText(v.gstRateBps).replace('%', ''), heads.map(([h, p]) => `${h} ${formatMoney(p)}`).join(' · '));
}

const voucherFileName = (number: string) => `${number.replace(/[^A-Za-z0-9-]/g, '-')}.pdf`;
const refundDay = (on: string) => new Date(`${on.slice(0, 10)}T12:00:00+05:30`);

export function AdvanceVoucherLine({ voucher, refundVouchers }: { voucher: AdvanceVoucher | null; refundVouchers: readonly RefundVoucher[] }) {
  const [error, setError] = useState<string | null>(null);
  if (!voucher) return null;
  const pdf = (load: () => Promise<Blob>, number: string) => (
    <button type="button" className="btn link" onClick={() => { setError(null); load().then((b) => saveFile(b, voucherFileName(number))).catch((e: unknown) => setError(failureText(e))); }}>
      {translate('Voucher PDF')}</button>
  );
  return (
    <div className="advance-voucher">
      <div className="row" style={{ gap: 10, alignItems: 'baseline', flexWrap: 'wrap' }}>
        <span>{translateWith('Receipt voucher {0}', voucher.number)} · {advanceGstText(voucher)}</span>
        {pdf(() => documentCalls.downloadAdvanceVoucherPdf(voucher.id), voucher.number)}
      </div>
      {voucher.reviewText && <div className="muted" style={{ fontSize: 12 }}>{voucher.reviewText}</div>}
      {refundVouchers.map((r) => (
        <div key={r.id} className="row" style={{ gap: 10, alignItems: 'baseline', flexWrap: 'wrap' }}>
          <span>{translateWith('Refund voucher {0}', r.number)} · {dateText(refundDay(r.refundedOn))} · {formatMoney(r.amountPaise)}</span>
          {pdf(() => documentCalls.downloadAdvanceVouchersRefundPdf(r.id), r.number)}
        </div>
      ))}
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}
