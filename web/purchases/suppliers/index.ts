// The suppliers desk, loaded when first opened.
export { Suppliers } from './Suppliers';
