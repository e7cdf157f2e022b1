// A plain frame for the garments exchange end-to-end test: the bill list, from which a bill opens.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Bill history', 'invoices']]);
