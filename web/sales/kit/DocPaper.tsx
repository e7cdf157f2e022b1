// The on-screen paper of a sales document: always light, whatever the interface's theme, so it
// looks like what the customer gets.
import type { ReactNode } from 'react';
import { listMyBusinesses, type Business } from '../../cloud/endpoints/businesses';
import { currentBusinessId } from '../../cloud/session';
import { translate } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import type { PaperLine } from './types';
import './paper.css';

export type Pair = readonly [string, string | null | undefined];

export interface DocPaperProps {
  title: string;
  number: Pair;
  meta?: readonly Pair[];
  partyLabel: string;
  party: string;
  partyLines?: ReadonlyArray<string | null | undefined>;
  details?: readonly Pair[];
  lines: readonly PaperLine[];
  /** The last pair is the grand total. */
  totals: readonly Pair[];
  notes?: string | null;
  terms?: string | null;
  children?: ReactNode;
}

type Optional = 'rate' | 'gst' | 'taxable' | 'amount';
const OPTIONAL: ReadonlyArray<[Optional, string]> = [['rate', 'Rate'], ['gst', 'GST'], ['taxable', 'Taxable'], ['amount', 'Amount']];

const has = (v: unknown) => v !== null && v !== undefined && v !== '';

/** The optional columns some line has a value for, in their order. */
export function paperColumns(lines: readonly PaperLine[]): Optional[] {
  return OPTIONAL.filter(([f]) => lines.some((l) => has(l[f]))).map(([f]) => f);
}

function shopOf(list: Business[] | null): Business | null {
  const id = currentBusinessId();
  return list?.find((b) => String(b.id) === id) ?? null;
}

function PairRow({ pair }: { pair: Pair }) {
  return <div className="doc-paper-pair"><span>{pair[0]}</span> <b>{pair[1]}</b></div>;
}

export function DocPaper(p: DocPaperProps) {
  const shops = useLoad(() => listMyBusinesses(), []);
  const shop = shopOf(shops.data);
  const shopName = (shop?.tradeName || shop?.legalName || '').trim();
  const gstin = typeof shop?.gstin === 'string' ? shop.gstin.trim() : '';
  const cols = paperColumns(p.lines);
  const heads = OPTIONAL.filter(([f]) => cols.includes(f));
  const meta = [p.number, ...(p.meta ?? [])].filter((m) => has(m[1]));
  const details = (p.details ?? []).filter((d) => has(d[1]));
  const partyLines = (p.partyLines ?? []).filter((l): l is string => has(l));
  const totals = p.totals.slice(0, -1);
  const grand = p.totals[p.totals.length - 1];
  return (
    <>
      <article className="doc-paper" data-theme="light">
        <header className="doc-paper-top">
          <div>
            <div className="doc-paper-shop">{shopName || '\u00a0'}</div>
            {shop && (gstin
              ? <div className="doc-paper-gstin">{translate('GSTIN')} <b>{gstin}</b></div>
              : <div className="doc-paper-gstin">{translate('Unregistered')}</div>)}
          </div>
          <div className="doc-paper-title-box">
            <div className="doc-paper-title">{p.title}</div>
            {meta.map((m) => <PairRow key={m[0]} pair={m} />)}
          </div>
        </header>
        <div className="doc-paper-band">
          <div className="doc-paper-party">
            <div className="doc-paper-label">{p.partyLabel}</div>
            <div className="doc-paper-party-name">{p.party}</div>
            {partyLines.map((l, i) => <div key={i} className="doc-paper-muted">{l}</div>)}
          </div>
          {details.length > 0 && (
            <div className="doc-paper-details">
              <div className="doc-paper-label">{translate('Details')}</div>
              {details.map((d) => <PairRow key={d[0]} pair={d} />)}
            </div>
          )}
        </div>
        <div className="doc-paper-scroll">
          <table className="doc-paper-lines">
            <thead>
              <tr>
                <th>#</th><th>{translate('Item & Description')}</th><th>{translate('HSN/SAC')}</th><th className="num">{translate('Qty')}</th>
                {heads.map(([f, label]) => <th key={f} className="num">{translate(label)}</th>)}
              </tr>
            </thead>
            <tbody>
              {p.lines.map((l, i) => (
                <tr key={l.key}>
                  <td>{i + 1}</td>
                  <td><b>{l.name}</b>{has(l.note) && <div className="doc-paper-note">{l.note}</div>}</td>
                  <td>{has(l.hsn) ? l.hsn : '—'}</td>
                  <td className="num">{l.qty}</td>
                  {cols.map((f) => {
                    const v = has(l[f]) ? l[f] : '—';
                    return <td key={f} className="num">{f === 'amount' ? <b>{v}</b> : v}</td>;
                  })}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <footer className="doc-paper-foot">
          <div className="doc-paper-words">
            {has(p.terms) && <section><div className="doc-paper-label">{translate('Terms & conditions')}</div><div className="doc-paper-text">{p.terms}</div></section>}
            {has(p.notes) && <section><div className="doc-paper-label">{translate('Notes')}</div><div className="doc-paper-text">{p.notes}</div></section>}
          </div>
          {grand && (
            <div className="doc-paper-totals">
              {totals.map((t) => <div key={t[0]} className="doc-paper-sum"><span>{t[0]}</span><span className="num">{has(t[1]) ? t[1] : '—'}</span></div>)}
              <div className="doc-paper-sum doc-paper-grand"><span>{grand[0]}</span><span className="num">{has(grand[1]) ? grand[1] : '—'}</span></div>
            </div>
          )}
        </footer>
      </article>
      {p.children}
    </>
  );
}
