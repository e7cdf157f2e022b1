// A plain frame for the recurring bills' end-to-end test: a rail that opens the recurring desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Recurring', 'recurring']]);
