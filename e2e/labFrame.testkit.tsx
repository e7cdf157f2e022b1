// A plain frame for the lab end-to-end test: a rail that opens the lab samples desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Lab samples', 'lab']]);
