// The Cash & Bank desk's end-to-end frame: a rail that opens the Search desk and the desk itself.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Search', 'search'], ['Cash & Bank', 'banking']]);
