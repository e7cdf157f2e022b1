// The purchase-order desk, loaded when first opened.
export { PurchaseOrders } from './PurchaseOrders';
