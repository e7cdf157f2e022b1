// The job desk, loaded the first time it is opened.
export { JobOrders } from './JobOrders';
