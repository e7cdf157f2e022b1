// A plain frame for the workshop's job end-to-end test: a rail that opens the job desk and the garage desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Job orders', 'jobOrders'], ['Garage', 'garage']]);
