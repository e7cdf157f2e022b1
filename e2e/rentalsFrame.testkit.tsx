// A plain frame for the rentals end-to-end test: a rail that opens the rental bookings.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Rentals', 'rentals']]);
