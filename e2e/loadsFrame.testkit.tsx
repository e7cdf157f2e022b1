// A plain frame for the truck-load end-to-end test: a rail that opens the tile loads and the chemical loads.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Tile loads', 'loads'], ['Chemical loads', 'chemicalLoads']],
  (name) => ({ name: 'loads', kind: name === 'chemicalLoads' ? 'CHEMICALS' : 'TILES' }));
