// The cloud calls of the expenses desk, over the catalogue's rows.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { bankAccountsOf, type BankAccount } from '../../parties/dues';
import type { CategoryTotal } from './categories';
import type { Expense, OtherIncome } from './entry';

export const PAGE_LIMIT = 20;

export interface Pagination { total: number; page: number; limit: number; totalPages: number }
export interface ExpenseSummary {
  totalPaise: number; inputGstPaise: number; itcClaimablePaise?: number | null; expenseCount: number; needsAmountCount: number; needsCategoryCount: number;
}
export interface ExpenseListReply { items: Expense[]; pagination: Pagination; summary: ExpenseSummary }
export interface IncomeSummary { totalPaise: number; outputGstPaise: number; cashPaise: number; bankLikePaise: number }
export interface IncomeListReply { items: OtherIncome[]; pagination: Pagination; summary: IncomeSummary }

export function listExpenses({ page, search, category }: { page: number; search?: string; category?: string | null }): Promise<ExpenseListReply> {
  return documentCalls.listFinanceExpenses<ExpenseListReply>({ page, limit: PAGE_LIMIT, search: search?.trim() || undefined, category: category || undefined });
}

/** The categories with their counts and totals; a reply of {items} or {categories} is read too. */
export async function listExpenseCategories(): Promise<CategoryTotal[]> {
  const reply = await documentCalls.listFinanceExpensesCategories<unknown>();
  const r = reply as { items?: unknown; categories?: unknown } | null;
  const rows = Array.isArray(reply) ? reply : Array.isArray(r?.items) ? r!.items : Array.isArray(r?.categories) ? r!.categories : [];
  return (rows as CategoryTotal[]).filter((c) => c && typeof c.category === 'string');
}

export const createExpense = (body: unknown, key: string) => documentCalls.createFinanceExpense<Expense>(body, { key });
export const updateExpense = (id: string, body: unknown) => documentCalls.updateFinanceExpense<Expense>(id, body);
export const voidExpense = (id: string, reason: string) => documentCalls.voidFinanceExpense(id, { reason });

export function listOtherIncome({ page }: { page: number }): Promise<IncomeListReply> {
  return documentCalls.getFinanceOtherIncome<IncomeListReply>({ page, limit: PAGE_LIMIT });
}
export const createOtherIncome = (body: unknown, key: string) => documentCalls.createFinanceOtherIncome<OtherIncome>(body, { key });
export const updateOtherIncome = (id: string, body: unknown) => documentCalls.updateFinanceOtherIncome<OtherIncome>(id, body);
export const voidOtherIncome = (id: string, reason: string) => documentCalls.voidFinanceOtherIncome(id, { reason });

export async function listBankAccounts(): Promise<BankAccount[]> {
  return bankAccountsOf(await documentCalls.listBankAccounts());
}
