// A plain frame for the job orders end-to-end test: a rail that opens the job desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Job orders', 'jobOrders']]);
