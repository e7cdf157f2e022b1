// The expenses desk, loaded the first time it is opened, and the pieces other screens use.
export { Expenses } from './Expenses';
export type { ExpensesProps } from './Expenses';
export { MoneyEntryEditor } from './MoneyEntryEditor';
export { ExpenseList } from './ExpenseList';
export { OtherIncomeList } from './OtherIncomeList';
export { amountBeforeGst } from './amounts';
export { categoryKey, OTHER_INCOME_CATEGORIES } from './categories';
export { ENTRY_PAY_SOURCES } from './entry';
export type { Expense, MoneyEntry, OtherIncome, PreparedStart, ScanStart } from './entry';
export { SERVICE_PURCHASE_KINDS, isTransportTrade, servicePurchaseDraft, servicePurchaseKindOf } from './servicePurchase';
export type { PurchaseGuide, ServicePurchaseKind } from './servicePurchase';
export {
  createExpense, createOtherIncome, listBankAccounts, listExpenseCategories, listExpenses, listOtherIncome,
  updateExpense, updateOtherIncome, voidExpense, voidOtherIncome,
} from './api';
