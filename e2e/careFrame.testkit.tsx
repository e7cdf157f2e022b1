// A plain frame for the care end-to-end test: a rail that opens the dental plans desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Dental plans', 'care']], (name) => ({ name, section: 'dental' }));
