// What every contractor screen shares: the records as the cloud sends them, the heading, the pills,
// the figure rows and the action runner that says when a change was only kept on this computer.
import { useCallback, useState, type ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { PROJECT_STATUS, type ProjectStatus, type RetentionStage } from './rules';

export type Go = (r: Route) => void;
export interface DeskProps { go: Go; onSignedOut?: () => void }

export const PROJECTS = markText('Projects');
export const RA_BILLS = markText('RA bills');

export interface BoqLine {
  id: string; lineNo: number; description: string; unit: string; contractQty: string; ratePaise: number;
  serviceItemId?: string | null; siteStateCode?: string | null; billedQty?: string; locked?: boolean; isActive?: boolean;
}
export interface AbstractLine {
  boqLineId: string; lineNo: number; description: string; unit: string; ratePaise: number; contractQty: string;
  billedToDate?: string | null; thisBill?: string | null; balanceQty?: string | null;
}
export interface RaFigures {
  workDonePaise: number; escalationPaise?: number; grossPaise: number; creditedPaise?: number; retentionPaise: number; advanceRecoveredPaise: number;
  liquidatedDamagesPaise: number; labourCessPaise: number; gstTdsPaise: number; netPayablePaise: number;
}
export interface RaSummary {
  id: string; ra: string; number: number; measuredOn: string; status: string; projectName?: string; projectCode?: string; clientName?: string;
  invoice?: { id: string; status: string; invoiceNumber?: string | null; balanceDuePaise?: number | null } | null; figures?: RaFigures | null;
  retentionHeldPaise?: number;
}
export interface ProjectAdvance {
  id: string; amountPaise: number; receivedAt: string; voucher?: { id: string; number: string; taxPaise?: number } | null;
  refundVouchers?: { id: string; number: string; amountPaise: number; refundedOn: string; taxPaise?: number }[];
}
export interface RetentionRelease { id: string; number: string; amountPaise: number; releasedOn: string; bills?: { ra: string }[] }
export interface ProjectFigures {
  contractValuePaise: number; boqTotalPaise: number; workBilledPaise: number; workLeftPaise: number; billedWithGstPaise: number;
  retentionHeldPaise: number; receivedPaise: number; tdsPaise: number; payableNowPaise: number; unbilledRaBills: number;
  advanceReceivedPaise: number; advanceRecoveredPaise: number; advanceLeftPaise: number; variationPaise?: number; originalContractValuePaise?: number;
  retentionWithheldPaise?: number; retentionReleasedPaise?: number; payableOverduePaise?: number; payableNotDuePaise?: number;
  advanceSetAsidePaise?: number; advanceTaxPaise?: number;
}
export interface ContractProject {
  id: string; code: string; name: string; contactId: string; clientName: string; siteAddress?: string | null; siteStateCode?: string | null;
  workOrderNo?: string | null; workOrderDate?: string | null; contractValuePaise: number; retentionBps?: number; retentionBase?: 'GROSS' | 'TAXABLE';
  retentionSlabs?: RetentionStage[]; retentionDueOn?: string | null; retentionDue?: string; startOn: string; expectedEndOn?: string | null;
  notes?: string | null; emdPaise?: number; securityDepositPaise?: number; bankGuaranteePaise?: number; bankGuaranteeNo?: string | null;
  bankGuaranteeValidTill?: string | null; bankGuaranteeState?: string | null; status: ProjectStatus; statusNote?: string | null;
  overrunBps?: number; boq: BoqLine[]; abstract?: AbstractLine[]; figures?: ProjectFigures; advances?: ProjectAdvance[];
  raBills?: RaSummary[]; latestRa?: RaSummary | null; labourCessBps?: number; gstTdsBps?: number; retentionReleases?: RetentionRelease[];
}

export function Head({ title, sub, right }: { title: ReactNode; sub?: ReactNode; right?: ReactNode }) {
  return (
    <div className="between projects-head" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 14, alignItems: 'flex-start' }}>
      <div style={{ minWidth: 0, flex: '1 1 320px' }}>
        <h1 style={{ fontSize: 22, margin: 0 }}>{title}</h1>
        {sub && <div className="muted" style={{ fontSize: 12.5, marginTop: 4, maxWidth: 720 }}>{sub}</div>}
      </div>
      {right && <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>{right}</div>}
    </div>
  );
}

export function StatusPill({ status }: { status: string }) {
  const s = PROJECT_STATUS[status as ProjectStatus];
  return <span className={`pill ${s?.tone ?? 'neutral'}`}>{s ? translate(s.pill) : status}</span>;
}

const SHEET_PILLS: Readonly<Record<string, [string, string]>> = {
  DRAFT: [markText('Draft'), 'warning'], SIGNED: [markText('Signed'), 'success'], CANCELLED: [markText('Cancelled'), 'neutral'],
  APPROVED: [markText('Approved'), 'success'], REJECTED: [markText('Refused'), 'neutral'], PAID: [markText('Paid'), 'success'],
};
export function SheetPill({ status }: { status: string }) {
  const p = SHEET_PILLS[status];
  return <span className={`pill ${p?.[1] ?? 'neutral'}`}>{p ? translate(p[0]) : status}</span>;
}

const BILL_PILLS: Readonly<Record<string, string>> = {
  DRAFT: markText('Draft'), ISSUED: markText('Issued'), PAID: markText('Paid'), PARTIALLY_PAID: markText('Part paid'), CANCELLED: markText('Cancelled'),
  OVERDUE: markText('Overdue'),
};
/** A cancelled RA bill, the state of its bill, or measured with no bill yet. */
export function RaPill({ ra }: { ra: Pick<RaSummary, 'status' | 'invoice'> }) {
  if (ra.status === 'CANCELLED') return <span className="pill neutral">{translate('Cancelled')}</span>;
  if (ra.invoice) return <span className={`pill ${ra.invoice.status === 'DRAFT' ? 'warning' : 'success'}`}>{BILL_PILLS[ra.invoice.status] ? translate(BILL_PILLS[ra.invoice.status]) : ra.invoice.status}</span>;
  return <span className="pill warning">{translate('Measured — no bill yet')}</span>;
}

export function errorText(e: unknown, fallback: string): string {
  return e instanceof Error && e.message ? e.message : translate(fallback);
}

export const joinDot = (parts: readonly (string | null | undefined | false)[]): string => parts.filter((p) => p && String(p).trim()).join(' · ');

export const money = (paise: number | null | undefined): string => (typeof paise === 'number' ? formatMoney(paise) : '—');

/** A label and its amount, the amount right-aligned; tone "warn" or "strong" changes the weight. */
export function FigureRow({ label, value, strong, figure }: { label: ReactNode; value: ReactNode; strong?: boolean; figure?: string }) {
  return (
    <div className="between" style={{ gap: 12, padding: '4px 0', fontWeight: strong ? 700 : undefined, fontSize: strong ? 14 : 13 }}>
      <span>{label}</span><span data-figure={figure} style={{ whiteSpace: 'nowrap' }}>{value}</span>
    </div>
  );
}

export function Section({ title, right, children }: { title: ReactNode; right?: ReactNode; children: ReactNode }) {
  return (
    <section className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
      {(title || right) && <div className="between" style={{ gap: 8, marginBottom: 8, flexWrap: 'wrap' }}><div style={{ fontWeight: 600 }}>{title}</div>{right}</div>}
      {children}
    </section>
  );
}

/** Runs a change: busy while it runs, the cloud's refusal as text, a note when it was only queued. */
export function useProjectAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const run = useCallback(async <T,>(fn: () => Promise<T>, fallback = 'That did not work'): Promise<T | null> => {
    setBusy(true); setError(null); setNote(null);
    try {
      const r = await fn();
      if (isQueuedPlaceholder(r)) setNote(translate('Saved on this computer. It is sent when there is a connection.'));
      return r;
    } catch (e) {
      setError(errorText(e, fallback));
      return null;
    } finally { setBusy(false); }
  }, []);
  return { busy, error, note, setError, run };
}

export function Tabs({ tabs, value, onPick }: { tabs: readonly { key: string; word: string }[]; value: string; onPick: (k: string) => void }) {
  return (
    <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }} role="tablist">
      {tabs.map((t) => (
        <button key={t.key} type="button" role="tab" aria-selected={value === t.key} className={`btn${value === t.key ? ' primary' : ''}`}
          onClick={() => onPick(t.key)}>{translate(t.word)}</button>
      ))}
    </div>
  );
}
