// The expenses desk: what the shop spends and, on a second list, other income that is not a sale.
// Lists, totals and postings are the cloud's; nothing here works offline.
import { useState } from 'react';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { listBankAccounts, listExpenseCategories } from './api';
import { ExpenseList } from './ExpenseList';
import { OtherIncomeList } from './OtherIncomeList';
import { MoneyEntryEditor } from './MoneyEntryEditor';
import { entryOfExpense, entryOfIncome, type EntryKind, type MoneyEntry, type PreparedStart, type ScanStart } from './entry';
import './expenses.css';

export interface ExpensesProps {
  go: (r: Route) => void;
  onSignedOut?: () => void;
  scan?: ScanStart | null;
  start?: PreparedStart | null;
}

type Editing = { kind: EntryKind; entry: MoneyEntry | null; known: readonly string[]; scan?: ScanStart | null; start?: PreparedStart | null };

const NONE: readonly never[] = [];

export function Expenses({ go, onSignedOut, scan, start }: ExpensesProps) {
  const [view, setView] = useState<EntryKind>('out');
  const [page, setPage] = useState(1);
  const [tick, setTick] = useState(0);
  // A scan or a prepared entry opens the editor at once on a new expense.
  const [editing, setEditing] = useState<Editing | null>(() => (scan || start
    ? { kind: 'out', entry: null, known: NONE, scan: scan ?? null, start: scan ? null : start ?? null } : null));
  const categories = useLoad(listExpenseCategories, [tick], onSignedOut);
  const accounts = useLoad(listBankAccounts, [], onSignedOut);
  const expenseNames = (categories.data ?? []).map((c) => c.category);

  const show = (next: EntryKind) => { setView(next); setPage(1); };
  const done = () => { setEditing(null); setTick((t) => t + 1); };

  return (
    <>
      {view === 'out' ? (
        <ExpenseList go={go} onSignedOut={onSignedOut} tick={tick} page={page} onPage={setPage} categories={categories.data}
          onOpen={(e) => setEditing({ kind: 'out', entry: entryOfExpense(e), known: expenseNames })}
          onNew={() => setEditing({ kind: 'out', entry: null, known: expenseNames })}
          onIncome={() => show('in')} />
      ) : (
        <OtherIncomeList onSignedOut={onSignedOut} tick={tick} page={page} onPage={setPage}
          onOpen={(r, known) => setEditing({ kind: 'in', entry: entryOfIncome(r), known })}
          onNew={(known) => setEditing({ kind: 'in', entry: null, known })}
          onBack={() => show('out')} />
      )}
      {editing && (
        <MoneyEntryEditor kind={editing.kind} entry={editing.entry} scan={editing.scan} start={editing.start}
          knownCategories={editing.kind === 'out' ? expenseNames : editing.known} accounts={accounts.data ?? NONE}
          go={go} onClose={() => setEditing(null)} onDone={done} />
      )}
    </>
  );
}
