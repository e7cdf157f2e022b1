// The money desks, loaded on first use.
export { Banking } from './banking';
