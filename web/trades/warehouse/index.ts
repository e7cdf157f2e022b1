// The warehouse desk, loaded the first time it is opened.
export { Warehouse } from './Warehouse';
