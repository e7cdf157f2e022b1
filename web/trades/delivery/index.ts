// The delivery desk, loaded the first time it is opened.
export { Delivery } from './Delivery';
