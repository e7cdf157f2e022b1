// The document editor kit: the title row, the header strip of labelled cells, the two-column body
// with the lines card and its rail, the foot with notes and totals, and the totals card that shows
// the cloud's preview. Every sales paper is drawn from these so that they look and behave alike.
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { signedMoney } from '../helpers';
import type { PreviewReply } from '../invoiceDraft';
import { previewTaxRows, statusPillOf, supplyNote } from './status';
import './editor.css';

export const FIELD_LABEL_STYLE: CSSProperties = {
  display: 'block', fontSize: 12.5, fontWeight: 600, color: 'var(--text-secondary)', marginBottom: 6,
};

export const WIDE_QUERY = '(min-width: 900px)';

/** Follows a media query live; false where the browser has none. */
export function useMedia(query: string): boolean {
  const read = () => (typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(query).matches : false);
  const [on, setOn] = useState(read);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const m = window.matchMedia(query);
    const f = () => setOn(m.matches);
    f();
    m.addEventListener?.('change', f);
    return () => m.removeEventListener?.('change', f);
  }, [query]);
  return on;
}

export function StatusPill({ status }: { status: string }) {
  const p = statusPillOf(status);
  return <span className={`pill ${p.tone}`}>{p.label}</span>;
}

export function DocEditorHeader({ title, onCancel, draft = true, badge, children }: {
  title: string; onCancel: () => void; draft?: boolean; badge?: ReactNode; children?: ReactNode;
}) {
  return (
    <div className="doc-head">
      <h1 className="doc-title">{title}</h1>
      {badge ?? (draft && <span className="pill draft">{translate('DRAFT')}</span>)}
      <div className="doc-head-actions">
        {children}
        <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}

/** The strip of header cells: wide, party cells get their own card and the options a third. */
export function DocStrip({ children, party, below }: { children?: ReactNode; party?: ReactNode; below?: ReactNode }) {
  const wide = useMedia(WIDE_QUERY);
  if (!wide) {
    return (
      <div className="card inv-strip">
        <div className="inv-strip-row">{party}{children}</div>
        {below && <div className="inv-opts">{below}</div>}
      </div>
    );
  }
  return (
    <>
      {party && <div className="card inv-strip doc-party">{party}</div>}
      <div className="card inv-strip doc-top"><div className="inv-strip-row">{children}</div></div>
      {below && <div className="card inv-strip doc-opts"><div className="inv-opts">{below}</div></div>}
    </>
  );
}

export type CellKind = 'party' | 'no' | 'pos' | 'wide';
const CELL_CLASS: Record<CellKind, string> = { party: ' inv-cell-cust', no: ' inv-cell-no', pos: ' inv-cell-pos', wide: ' doc-cell-wide' };

export function DocCell({ label, htmlFor, required, kind, children }: {
  label: string; htmlFor?: string; required?: boolean; kind?: CellKind; children?: ReactNode;
}) {
  const star = required ? <span style={{ color: 'var(--vq-danger)' }}> *</span> : null;
  return (
    <div className={`inv-cell${kind ? CELL_CLASS[kind] : ''}`}>
      {htmlFor ? <label htmlFor={htmlFor} style={FIELD_LABEL_STYLE}>{label}{star}</label> : <div style={FIELD_LABEL_STYLE}>{label}{star}</div>}
      {children}
    </div>
  );
}

export function DocNumberCell({ value, title }: { value: string | null; title?: string }) {
  return (
    <div className="inv-no doc-no" title={value ? title : translate('Given when you save')}>
      {value ?? translate('On save')}
    </div>
  );
}

export function DocMain({ children, rail }: { children?: ReactNode; rail?: ReactNode }) {
  return (
    <div className={`inv-main doc-stack${rail ? '' : ' solo'}`}>
      <div className="inv-main-col">{children}</div>
      {rail && <div className="inv-rail">{rail}</div>}
    </div>
  );
}

export function DocLinesCard({ title, caption, actions, children }: { title: string; caption?: string; actions?: ReactNode; children?: ReactNode }) {
  return (
    <section className="card inv-lines-card" aria-label={title}>
      <div className="inv-lines-head">
        <span className="inv-lines-title">{title}</span>
        {caption && <span className="inv-lines-caption">{caption}</span>}
        <span className="grow" />
        {actions}
      </div>
      {children}
    </section>
  );
}

export function DocFoot({ children, summary }: { children?: ReactNode; summary?: ReactNode }) {
  return (
    <div className={`inv-foot${summary ? '' : ' solo'}`}>
      <div className="card inv-notes">{children}</div>
      {summary}
    </div>
  );
}

export function DocNoteField({ id, label, value, onChange, placeholder }: {
  id: string; label: string; value: string; onChange: (v: string) => void; placeholder?: string;
}) {
  return (
    <div className="doc-note">
      <label htmlFor={id} style={FIELD_LABEL_STYLE}>{label}</label>
      <textarea id={id} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

export function SumRow({ label, value, strong }: { label: string; value: string | null | undefined; strong?: boolean }) {
  return (
    <div className={`sum-row${strong ? ' strong' : ''}`}>
      <span>{label}</span><span className="num">{value ?? '—'}</span>
    </div>
  );
}

export function SumCard({ title, right, children }: { title: string; right?: ReactNode; children?: ReactNode }) {
  return (
    <div className="card inv-sum">
      <div className="inv-sum-title">{title}{right}</div>
      <div className="inv-sum-rows">{children}</div>
    </div>
  );
}

export function PreviewTotalsCard({ title, preview, pricing, empty }: {
  title: string; preview: PreviewReply | null; pricing: boolean; empty: string;
}) {
  const t = preview?.totals ?? null;
  const money = (v: number | undefined) => (t && v !== undefined ? formatMoney(v) : undefined);
  const count = preview?.engineRateCount ?? 0;
  return (
    <SumCard title={title} right={pricing ? <span className="inv-pricing" role="status">{translate('pricing…')}</span> : null}>
      <SumRow label={translate('Subtotal')} value={money(t?.subtotalPaise)} />
      {t && t.discountPaise > 0 && <SumRow label={translate('Discount')} value={`− ${formatMoney(t.discountPaise)}`} />}
      {previewTaxRows(t).map(([label, value]) => <SumRow key={label} label={label} value={t ? value : undefined} />)}
      <SumRow label={translate('Round off')} value={t ? signedMoney(t.roundOffPaise, formatMoney) : undefined} />
      <hr className="inv-sum-rule" />
      <div className="inv-total" data-testid="doc-total"><span>{translate('Total')}</span><span className="num">{t ? formatMoney(t.totalPaise) : '₹ —'}</span></div>
      <div className="inv-supply">{t ? supplyNote(t) : empty}</div>
      {count > 0 && (
        <div className="notice">{count === 1
          ? translateWith('{0} item carries a GST rate the law does not allow for its HSN. This bill uses the statutory rate — correct the item under Inventory.', count)
          : translateWith('{0} items carry a GST rate the law does not allow for their HSN. This bill uses the statutory rate — correct the item under Inventory.', count)}</div>
      )}
      <div className="inv-fine">{translate('GST is worked out by the GST engine. The saved figures are the ones that count.')}</div>
    </SumCard>
  );
}

/** The action card; it stays in view at the foot of the screen so saving is always in reach. */
export function DocActions({ note, children }: { note?: ReactNode; children?: ReactNode }) {
  return (
    <div className="card inv-actions">
      <div className="inv-actions-row">{children}</div>
      {note && <div className="inv-actions-note">{note}</div>}
    </div>
  );
}

export function NoStateNotice({ contact, onFix }: { contact: { stateCode?: unknown; gstin?: unknown } | null; onFix?: () => void }) {
  if (!contact || (typeof contact.stateCode === 'string' && contact.stateCode) || String(contact.gstin ?? '').length >= 2) return null;
  return (
    <div className="notice">
      {translate('No state saved — billed in your own state (CGST + SGST). Add their state if they are from another state.')}
      {onFix && <> <button type="button" className="btn link" onClick={onFix}>{translate('Add state')}</button></>}
    </div>
  );
}

export function ConfirmNotice({ question, yes, busy, onYes, onNo }: {
  question: string; yes: string; busy?: boolean; onYes: () => void; onNo: () => void;
}) {
  return (
    <div className="notice" role="alert">
      <div>{question}</div>
      <div className="row" style={{ marginTop: 8 }}>
        <button type="button" className="btn primary" disabled={busy} onClick={onYes}>{busy ? translate('Working…') : yes}</button>
        <button type="button" className="btn" disabled={busy} onClick={onNo}>{translate('Not yet')}</button>
      </div>
    </div>
  );
}

export function ListTabs<T extends string>({ options, value, onChange, label }: {
  options: ReadonlyArray<{ value: T; label: ReactNode; title?: string; extra?: ReactNode }>; value: T; onChange: (v: T) => void; label?: string;
}) {
  return (
    <div className="doc-tabs" role="tablist" aria-label={label}>
      {options.map((o) => (
        <span key={o.value} className="doc-tab-wrap">
          <button type="button" role="tab" aria-selected={o.value === value} title={o.title}
            className={`btn doc-tab${o.value === value ? ' on' : ''}`} onClick={() => onChange(o.value)}>{o.label}</button>
          {o.extra}
        </span>
      ))}
    </div>
  );
}
