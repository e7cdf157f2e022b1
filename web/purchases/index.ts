// The purchases desks, loaded on first use.
export { NewPurchaseBill } from './editor/NewPurchaseBill';
