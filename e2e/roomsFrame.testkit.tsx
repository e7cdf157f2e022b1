// A plain frame for the rooms desk's end-to-end test: a rail that opens the room board.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Rooms', 'rooms']]);
