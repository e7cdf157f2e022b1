// The e-invoice end-to-end frame: a rail that opens the e-invoice desk and the GST periods.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['E-invoice', 'eInvoice'], ['GST periods', 'gstPeriods']]);
