// A plain frame for the dairy desk's end-to-end test: a rail that opens the desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Dairy', 'dairy']]);
