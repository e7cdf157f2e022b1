// A frame that opens the invoice editor from its rail.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['New bill', 'newInvoice']]);
