// A plain frame for the courier end-to-end test: a rail that opens the courier parcels desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Courier parcels', 'courier']]);
