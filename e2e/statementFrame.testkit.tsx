// The statement panel's end-to-end frame: the how-to card and the panel of the shop's first bank
// account, as the Cash & Bank desk shows them, with the account read again whenever the panel
// says it changed.
import { useEffect, useState } from 'react';
import { documentCalls } from '../web/cloud/endpoints/catalogue';
import { BankHowToCard, StatementPanel, type StatementAccount } from '../web/money/statement';

export default function StatementFrame({ onSignOut }: { onSignOut: () => void }) {
  const [account, setAccount] = useState<StatementAccount | null>(null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    void documentCalls.listBankAccounts<{ accounts: StatementAccount[] }>().then((r) => {
      setAccount(r.accounts.find((a) => a.type === 'BANK') ?? null);
    });
  }, [round]);
  return (
    <div className="counter">
      <nav className="counter-rail" aria-label="Counter">
        <button type="button" className="btn" onClick={onSignOut}>Sign out</button>
      </nav>
      <main className="counter-stage">
        <div className="page" style={{ padding: '20px 24px', minWidth: 0 }}>
          <BankHowToCard />
          {account && <StatementPanel account={account} onChanged={() => setRound((n) => n + 1)} onSignedOut={onSignOut} />}
        </div>
      </main>
    </div>
  );
}
