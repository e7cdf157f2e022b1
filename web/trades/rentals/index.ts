// The rentals desk, loaded the first time it is opened.
export { Rentals } from './Rentals';
