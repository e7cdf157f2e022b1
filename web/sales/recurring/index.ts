// The recurring bills desk, loaded the first time it is opened.
export { Recurring } from './Recurring';
