// The cloud calls of the loan desk, and the replies read into its records. Nothing here is kept or
// queued: the desk is online only.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import type {
  Loan, LoanBody, LoanEditBody, LoanInstalment, LoanPaymentBody, LoanPaymentKind, LoanRepayment, LoanScheduleView,
} from './types';

type Raw = Record<string, unknown>;

const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v ?? 0) || 0);
const text = (v: unknown): string | null => (v === undefined || v === null || v === '' ? null : String(v));
/** The rows of a reply {data: [...]}; a bare list is read too. */
const rowsOf = (reply: unknown): Raw[] => {
  const rows = Array.isArray(reply) ? reply : obj(reply).data;
  return Array.isArray(rows) ? rows.map(obj) : [];
};

function loanOf(r: Raw): Loan {
  const b = r.balance && typeof r.balance === 'object' ? obj(r.balance) : null;
  return {
    id: String(r.id),
    lenderName: String(r.lenderName ?? ''),
    loanType: String(r.loanType ?? 'OTHER'),
    status: String(r.status ?? 'ACTIVE'),
    accountNumberLast4: text(r.accountNumberLast4),
    startDate: String(r.startDate ?? ''),
    annualRateBps: num(r.annualRateBps),
    tenureMonths: num(r.tenureMonths),
    principalPaise: num(r.principalPaise),
    emiPaise: num(r.emiPaise),
    bankAccountId: text(r.bankAccountId),
    notes: text(r.notes),
    balance: b ? { outstandingPaise: num(b.outstandingPaise), repaymentCount: num(b.repaymentCount), interestPaidPaise: num(b.interestPaidPaise) } : null,
  };
}

export async function listLoans(): Promise<Loan[]> {
  return rowsOf(await documentCalls.listLoans()).map(loanOf);
}

export const createLoan = (body: LoanBody): Promise<unknown> => documentCalls.createLoan(body);
export const updateLoan = (id: string, body: LoanEditBody): Promise<unknown> => documentCalls.updateLoan(id, body);

/** The body's key is also the request's, so every try of one form records one repayment. */
export function recordLoanPayment(id: string, kind: LoanPaymentKind, body: LoanPaymentBody): Promise<unknown> {
  const options = { key: body.idempotencyKey };
  return kind === 'emi' ? documentCalls.addLoanPayment(id, body, options) : documentCalls.addLoanPrepayment(id, body, options);
}

export async function listLoanPayments(id: string): Promise<LoanRepayment[]> {
  return rowsOf(await documentCalls.listLoanPayments(id)).map((r) => ({
    id: String(r.id),
    paymentDate: String(r.paymentDate ?? ''),
    kind: String(r.kind ?? 'EMI'),
    reference: text(r.reference),
    totalPaise: num(r.totalPaise),
    principalPaise: num(r.principalPaise),
    interestPaise: num(r.interestPaise),
  }));
}

const instalmentOf = (r: Raw): LoanInstalment => ({
  installmentNumber: num(r.installmentNumber),
  dueDate: String(r.dueDate ?? ''),
  totalPaise: num(r.totalPaise),
  principalPaise: num(r.principalPaise),
  interestPaise: num(r.interestPaise),
  closingBalancePaise: num(r.closingBalancePaise),
});

/** The remaining schedule when the cloud has one (it is not null), else the original. */
export async function getLoanSchedule(id: string): Promise<LoanScheduleView> {
  const reply = obj(await documentCalls.getLoanSchedule(id));
  const remaining = reply.remaining !== null && reply.remaining !== undefined;
  const rows = obj(remaining ? reply.remaining : reply.original).rows;
  return { schedule: Array.isArray(rows) ? rows.map(obj).map(instalmentOf) : [], remaining };
}

export const closeLoan = (id: string): Promise<unknown> => documentCalls.closeLoan(id);
