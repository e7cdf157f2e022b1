// A plain frame for the challans' end-to-end test: a rail that opens the challan desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Challans', 'challans']]);
