// A plain frame for the factory end-to-end test: a rail that opens the factory desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Factory', 'factory']]);
