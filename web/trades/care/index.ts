// The care desk, loaded the first time it is opened.
export { Care } from './Care';
