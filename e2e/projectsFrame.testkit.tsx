// A plain frame for the contractor desk's end-to-end test: a rail that opens the desk and its RA bills.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Projects', 'projects'], ['RA bills', 'raBills']], (name) => (name === 'raBills' ? { name: 'projects', tab: 'bills' } : { name }));
