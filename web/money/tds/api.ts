// The cloud calls of the TDS and TCS tab, with the replies read into the tab's records. Nothing
// here is kept or queued: the tab is online only.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import type { DateRange } from '../../shell/kit/period';
import type {
  CertificateBody, CertificateLine, TaxAtSourceReply, TcsReturnReply, TdsCertificate, TdsCertificatesReply,
} from './types';

type Raw = Record<string, unknown>;
const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const numOrNull = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const text = (v: unknown): string => (v === undefined || v === null ? '' : String(v));
const textOrNull = (v: unknown): string | null => (v === undefined || v === null || v === '' ? null : String(v));

function taxReplyOf(v: unknown): TaxAtSourceReply {
  const r = obj(v);
  return {
    available: r.available !== false,
    note: textOrNull(r.note),
    totalGrossPaise: num(r.totalGrossPaise),
    totalTdsPaise: num(r.totalTdsPaise),
    sections: list(r.sections).map((s) => ({
      section: text(s.section), tdsPaise: num(s.tdsPaise), grossPaise: num(s.grossPaise),
      parties: list(s.parties).map((p) => ({
        contactId: textOrNull(p.contactId) ?? undefined, partyName: text(p.partyName), count: num(p.count), tdsPaise: num(p.tdsPaise), grossPaise: num(p.grossPaise),
      })),
    })),
    declarations: list(r.declarations).map((d) => ({ id: text(d.id), partyName: text(d.partyName), pan: textOrNull(d.pan), date: text(d.date), amountPaise: num(d.amountPaise) })),
  };
}

export async function getTaxAtSource(direction: 'receivable' | 'payable', range: DateRange): Promise<TaxAtSourceReply> {
  return taxReplyOf(await documentCalls.listAccountingTds({ direction, from: range.from, to: range.to }));
}

export async function getTcs(direction: 'collected' | 'paid', range: DateRange): Promise<TaxAtSourceReply> {
  return taxReplyOf(await documentCalls.listAccountingTcs({ direction, from: range.from, to: range.to }));
}

export async function getTcsReturn(period: string): Promise<TcsReturnReply> {
  const r = obj(await documentCalls.getAccountingTcsReturn({ period }));
  const totals = obj(r.totals);
  return {
    period: text(r.period) || period,
    rows: list(r.rows).map((x) => ({
      id: text(x.id), date: text(x.date), partyName: text(x.partyName), pan: textOrNull(x.pan), section: text(x.section),
      reference: textOrNull(x.reference), grossPaise: num(x.grossPaise), tcsPaise: num(x.tcsPaise), depositDueOn: text(x.depositDueOn),
    })),
    totals: { grossPaise: num(totals.grossPaise), tcsPaise: num(totals.tcsPaise), withoutPan: num(totals.withoutPan) },
    filingDueOn: textOrNull(r.filingDueOn),
    sections: list(r.sections).map((s) => ({ section: text(s.section), tcsPaise: num(s.tcsPaise), grossPaise: num(s.grossPaise) })),
    months: list(r.months).map((m) => ({ month: text(m.month), depositDueOn: text(m.depositDueOn), tcsPaise: num(m.tcsPaise) })),
  };
}

export async function listTdsCertificates(fyStart: number): Promise<TdsCertificatesReply> {
  const r = obj(await documentCalls.listAccountingTdsCertificates({ fyStart }));
  const lines: CertificateLine[] = list(r.lines).map((l) => ({
    key: text(l.key), quarter: num(l.quarter), label: text(l.label), name: text(l.name), certificateNo: textOrNull(l.certificateNo),
    bookedPaise: num(l.bookedPaise), certPaise: numOrNull(l.certPaise), as26Paise: numOrNull(l.as26Paise), status: text(l.status),
  }));
  const certificates: TdsCertificate[] = list(r.certificates).map((c) => ({
    id: text(c.id), quarter: num(c.quarter), contactId: textOrNull(c.contactId), deductorName: text(c.deductorName), certificateNo: textOrNull(c.certificateNo),
  }));
  return { lines, certificates };
}

export const createTdsCertificate = (body: CertificateBody): Promise<unknown> => documentCalls.createAccountingTdsCertificate(body);
export const updateTdsCertificate = (id: string, patch: { certPaise: number } | { as26Paise: number }): Promise<unknown> =>
  documentCalls.updateAccountingTdsCertificate(id, patch);
export const deleteTdsCertificate = (id: string): Promise<unknown> => documentCalls.deleteAccountingTdsCertificate(id);
