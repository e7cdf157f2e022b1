// A plain frame for the warehouse end-to-end test: a rail that opens the storage lots.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Warehouse', 'warehouse']]);
