// A plain frame for the garage end-to-end test: a rail that opens the garage desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Garage', 'garage']]);
