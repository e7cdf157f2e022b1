// A plain frame for the transport end-to-end test: a rail that opens the lorry receipt desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Lorry receipts', 'lorryReceipts']]);
