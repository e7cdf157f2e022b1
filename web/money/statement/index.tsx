// The bank statement panel of a bank or card account, and the how-to card of the Cash & Bank desk.
export type StatementAccount = {
  id: string;
  type: string;
  reconciliation?: { statementLines: number; unmatchedLines: number; lastStatementDate: string | null } | null;
};

export function StatementPanel(_props: { account: StatementAccount; onChanged: () => void; onSignedOut?: () => void }) {
  return null;
}

export function BankHowToCard() {
  return null;
}
