// The period of the financial statements and their tabs.
export { FINANCIALS_PERIODS, financialsPeriodRange, statementPeriodMoments, type FinancialsPeriodKind } from './period';
export { FinancialsPeriodPicker, useFinancialsPeriod, type FinancialsPeriod } from './FinancialsPeriodPicker';
