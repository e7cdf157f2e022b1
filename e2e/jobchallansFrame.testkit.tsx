// A plain frame for the job-work challans end-to-end test: a rail that opens the challans desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Job-work challans', 'jobwork']]);
