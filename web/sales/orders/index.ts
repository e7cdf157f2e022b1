// The sale-order desk, loaded when first opened.
export { SalesOrders } from './SalesOrders';
