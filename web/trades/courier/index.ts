// The courier desk, loaded the first time it is opened.
export { Courier } from './Courier';
