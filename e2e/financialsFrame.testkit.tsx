// The financial statements' end-to-end frame: a rail that opens the desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Financials', 'financials']]);
