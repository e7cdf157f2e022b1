// The estimates desk, loaded the first time it is opened.
export { Estimates } from './Estimates';
