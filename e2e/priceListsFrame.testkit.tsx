// The price lists' end-to-end frame: a rail that opens the price-list desk.
import { deskFrame } from './deskFrame.testkit';

export default deskFrame([['Price lists', 'priceLists']]);
