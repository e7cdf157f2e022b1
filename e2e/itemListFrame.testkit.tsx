// The item list end-to-end frame: a rail that opens the shop's item list.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Item list', 'items']]);
