// The purchase bill view, loaded on first use.
export { PurchaseBill } from './PurchaseBillView';
