// A plain frame for the books' end-to-end test: a rail that opens the accounting desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame({ name: 'accounting' }, 'Accounting');
