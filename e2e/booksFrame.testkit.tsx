// The books' end-to-end frame: a rail that opens the accounting desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Accounting', 'accounting']]);
