// The payments inbox desk.
export { PaymentInbox } from './PaymentInbox';
