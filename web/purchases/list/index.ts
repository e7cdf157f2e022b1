// The purchase bill list, loaded on first use.
export { Purchases } from './Purchases';
