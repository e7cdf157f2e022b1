// A plain frame for the rate board end-to-end test: the rate board and the bill editor.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Rate board', 'metalRates'], ['Create Invoice', 'newInvoice']]);
