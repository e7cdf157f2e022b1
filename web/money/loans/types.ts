// The records of the loan desk as the cloud sends them. The EMI, the split of every repayment and
// the schedule are the cloud's; the desk works out none of them.

export const LOAN_TYPES = ['TERM', 'VEHICLE', 'GOLD', 'BUSINESS', 'OVERDRAFT', 'OTHER'] as const;
export type LoanType = (typeof LOAN_TYPES)[number];

export interface LoanBalance {
  outstandingPaise: number;
  repaymentCount: number;
  interestPaidPaise: number;
}

export interface Loan {
  id: string;
  lenderName: string;
  /** One of LOAN_TYPES, or a code the cloud added later (shown as it comes). */
  loanType: string;
  /** "ACTIVE", "CLOSED" or another status of the cloud. */
  status: string;
  accountNumberLast4: string | null;
  /** The first disbursal day. */
  startDate: string;
  annualRateBps: number;
  tenureMonths: number;
  principalPaise: number;
  emiPaise: number;
  /** The account EMIs are paid from. */
  bankAccountId: string | null;
  notes: string | null;
  balance: LoanBalance | null;
}

export interface LoanRepayment {
  id: string;
  paymentDate: string;
  /** "EMI", or another value for a prepayment. */
  kind: string;
  reference: string | null;
  totalPaise: number;
  principalPaise: number;
  interestPaise: number;
}

export interface LoanInstalment {
  installmentNumber: number;
  dueDate: string;
  totalPaise: number;
  principalPaise: number;
  interestPaise: number;
  closingBalancePaise: number;
}

export interface LoanScheduleView {
  /** The remaining schedule's rows when the cloud has one, else the original's. */
  schedule: LoanInstalment[];
  /** True when the cloud sent a remaining schedule (after repayments). */
  remaining: boolean;
}

export interface LoanBody {
  lenderName: string;
  loanType: string;
  principalPaise: number;
  annualRateBps: number;
  tenureMonths: number;
  startDate: string;
  accountNumberLast4?: string;
  bankAccountId?: string;
  notes?: string;
}

export interface LoanEditBody {
  lenderName: string;
  accountNumberLast4?: string;
  bankAccountId?: string;
  notes: string;
}

export type LoanPaymentKind = 'emi' | 'prepayment';

export interface LoanPaymentBody {
  amountPaise: number;
  paymentDate: string;
  idempotencyKey: string;
  bankAccountId?: string;
  reference?: string;
}
