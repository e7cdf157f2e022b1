// The records of the Cash & Bank desk as the cloud sends them. Every figure is the cloud's.

export type BankAccountKind = 'BANK' | 'CASH' | 'WALLET' | 'CREDIT_CARD';

export interface AccountReconciliation {
  statementLines: number;
  unmatchedLines: number;
  lastStatementDate: string | null;
}

export interface BankAccount {
  id: string;
  name: string;
  /** One of the four kinds, or a code the cloud added later (shown as it comes). */
  type: string;
  bankName?: string | null;
  branch?: string | null;
  /** The account number with most digits hidden; the full number is never kept here. */
  accountNumberMasked?: string | null;
  isActive: boolean;
  /** For a credit card, below zero is money owed on the card. */
  balancePaise: number;
  /** For a credit card the owed amount is stored negative. */
  openingBalancePaise: number;
  openingBalanceDate?: string | null;
  notes?: string | null;
  reconciliation?: AccountReconciliation | null;
  /** Money received by cheques into this account that have not cleared yet. */
  unclearedInPaise: number;
}

export interface BankAccountList {
  accounts: BankAccount[];
  totals: { balancePaise: number; accountCount: number; byType: Partial<Record<string, number>> };
}

export interface AccountMovement {
  id: string;
  occurredAt: string;
  description?: string | null;
  kind: string;
  /** Always positive; the direction says which way it moved. */
  amountPaise: number;
  direction: 'IN' | 'OUT';
  runningBalancePaise: number;
}

export interface CardStatementRow {
  kind: string;
  id: string;
  date: string;
  description: string;
  reference?: string | null;
  outPaise: number;
  inPaise: number;
  runningBalancePaise: number;
}

export interface CardStatementView {
  from: string | null;
  to: string | null;
  outPaise: number;
  inPaise: number;
  closingBalancePaise: number;
  rows: CardStatementRow[];
}

export type ChequeDirection = 'INBOUND' | 'OUTBOUND';
export type ChequeStatus = 'PENDING' | 'CLEARED' | 'BOUNCED' | 'CANCELLED';

export interface Cheque {
  id: string;
  direction: ChequeDirection;
  chequeNumber?: string | null;
  partyName?: string | null;
  amountPaise: number;
  chequeDate: string;
  status: string;
  bankAccountName?: string | null;
  bounceReason?: string | null;
}

export interface ChequeRegisterView {
  cheques: Cheque[];
  summary: Partial<Record<string, { count: number; amountPaise: number }>>;
}

/** What the account form sends, new or edited. */
export interface BankAccountBody {
  name: string;
  type: BankAccountKind;
  bankName?: string;
  branch?: string;
  accountNumber?: string;
  ifsc?: string;
  openingBalancePaise: number;
  openingBalanceDate: string;
  notes?: string;
}

export interface TransferBody {
  fromBankAccountId: string;
  toBankAccountId: string;
  amountPaise: number;
  transferredAt: string;
  reference?: string;
  idempotencyKey: string;
}

export interface ChequeBody {
  direction: ChequeDirection;
  chequeNumber: string;
  amountPaise: number;
  chequeDate: string;
  partyName?: string;
  bankAccountId?: string;
}
