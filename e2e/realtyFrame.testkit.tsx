// A plain frame for the realty end-to-end test: a rail that opens the units.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Units', 'realty']]);
