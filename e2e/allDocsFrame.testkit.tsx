// The all-documents and payments-inbox end-to-end frame: a rail that opens the two lists and the
// new-transaction chooser.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['All documents', 'vouchers'], ['New transaction', 'newTransaction'], ['Payments inbox', 'paymentInbox']]);
