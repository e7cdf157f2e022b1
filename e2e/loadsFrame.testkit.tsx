// A plain frame for the truck-load end-to-end test: a rail that opens the tile loads.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Tile loads', 'loads']], (name) => ({ name, kind: 'TILES' }));
