// The cloud calls of the Cash & Bank desk, and the replies read into the desk's records. Nothing
// here is kept or queued: the desk is online only.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import type {
  AccountMovement, BankAccount, BankAccountBody, BankAccountList, CardStatementRow, CardStatementView, Cheque, ChequeBody,
  ChequeRegisterView, TransferBody,
} from './types';

type Raw = Record<string, unknown>;

const obj = (v: unknown): Raw => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Raw) : {});
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.map(obj) : []);
const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v ?? 0) || 0);
const text = (v: unknown): string | null => (v === undefined || v === null || v === '' ? null : String(v));

function accountOf(r: Raw): BankAccount {
  const rec = r.reconciliation && typeof r.reconciliation === 'object' ? obj(r.reconciliation) : null;
  return {
    id: String(r.id),
    name: String(r.name ?? ''),
    type: String(r.type ?? 'BANK'),
    bankName: text(r.bankName),
    branch: text(r.branch),
    accountNumberMasked: text(r.accountNumberMasked),
    isActive: r.isActive !== false,
    balancePaise: num(r.balancePaise),
    openingBalancePaise: num(r.openingBalancePaise),
    openingBalanceDate: text(r.openingBalanceDate),
    notes: text(r.notes),
    reconciliation: rec
      ? { statementLines: num(rec.statementLines), unmatchedLines: num(rec.unmatchedLines), lastStatementDate: text(rec.lastStatementDate) }
      : null,
    unclearedInPaise: num(r.unclearedInPaise),
  };
}

export async function listBankAccounts(includeInactive = false): Promise<BankAccountList> {
  const reply = obj(await documentCalls.listBankAccounts(includeInactive ? { includeInactive: true } : {}));
  const totals = obj(reply.totals);
  const byType: Record<string, number> = {};
  for (const [k, v] of Object.entries(obj(totals.byType))) byType[k] = num(v);
  const accounts = list(reply.accounts).map(accountOf);
  return {
    accounts,
    totals: { balancePaise: num(totals.balancePaise), accountCount: totals.accountCount === undefined ? accounts.length : num(totals.accountCount), byType },
  };
}

export const createBankAccount = (body: BankAccountBody): Promise<unknown> => documentCalls.createBankAccount(body);
export const updateBankAccount = (id: string, body: BankAccountBody): Promise<unknown> => documentCalls.updateBankAccount(id, body);
export const deactivateBankAccount = (id: string): Promise<unknown> => documentCalls.deactivateBankAccount(id);

export async function revealAccountNumber(id: string): Promise<{ accountNumber: string | null; ifsc: string | null }> {
  const reply = obj(await documentCalls.getBankAccountAccountNumber(id));
  return { accountNumber: text(reply.accountNumber), ifsc: text(reply.ifsc) };
}

/** The body's key is also the request's, so a repeated press of one form books one transfer. */
export const createBankTransfer = (body: TransferBody): Promise<unknown> =>
  documentCalls.createBankAccountsTransfer(body, { key: body.idempotencyKey });

export async function listAccountTransactions(id: string): Promise<AccountMovement[]> {
  const reply = await documentCalls.listBankAccountTransactions(id);
  const rows = Array.isArray(reply) ? list(reply) : list(obj(reply).rows);
  return rows.map((r) => {
    const inPaise = num(r.inPaise);
    return {
      id: String(r.id),
      occurredAt: String(r.date ?? r.occurredAt ?? ''),
      description: text(r.description),
      kind: String(r.kind ?? ''),
      amountPaise: inPaise > 0 ? inPaise : num(r.outPaise),
      direction: inPaise > 0 ? 'IN' : 'OUT',
      runningBalancePaise: num(r.runningBalancePaise),
    };
  });
}

export async function getAccountStatement(id: string, period: { from?: string; to?: string } = {}): Promise<CardStatementView> {
  const reply = obj(await documentCalls.getBankAccountStatement(id, { from: period.from, to: period.to }));
  return {
    from: text(reply.from),
    to: text(reply.to),
    outPaise: num(reply.outPaise),
    inPaise: num(reply.inPaise),
    closingBalancePaise: num(reply.closingBalancePaise),
    rows: list(reply.rows).map((r): CardStatementRow => ({
      kind: String(r.kind ?? ''),
      id: String(r.id),
      date: String(r.date ?? ''),
      description: String(r.description ?? ''),
      reference: text(r.reference),
      outPaise: num(r.outPaise),
      inPaise: num(r.inPaise),
      runningBalancePaise: num(r.runningBalancePaise),
    })),
  };
}

export async function listCheques(): Promise<ChequeRegisterView> {
  const reply = obj(await documentCalls.listCheques());
  const summary: ChequeRegisterView['summary'] = {};
  for (const [status, v] of Object.entries(obj(reply.summary))) summary[status] = { count: num(obj(v).count), amountPaise: num(obj(v).amountPaise) };
  const cheques = list(reply.cheques).map((r): Cheque => ({
    id: String(r.id),
    direction: r.direction === 'OUTBOUND' ? 'OUTBOUND' : 'INBOUND',
    chequeNumber: text(r.chequeNumber),
    partyName: text(r.partyName),
    amountPaise: num(r.amountPaise),
    chequeDate: String(r.chequeDate ?? ''),
    status: String(r.status ?? 'PENDING'),
    bankAccountName: text(r.bankAccountName),
    bounceReason: text(r.bounceReason),
  }));
  return { cheques, summary };
}

export const createCheque = (body: ChequeBody): Promise<unknown> => documentCalls.createCheque(body);
export const clearCheque = (id: string): Promise<unknown> => documentCalls.clearCheque(id);
export const bounceCheque = (id: string, reason: string): Promise<unknown> => documentCalls.bounceCheque(id, { reason });
