// The compliance desk, loaded when first opened.
export { ComplianceDesk } from './ComplianceDesk';
export { CalendarPanel } from './CalendarPanel';
