// A plain frame for the job work end-to-end test: a rail that opens the job work register.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Job work', 'jobWork']]);
