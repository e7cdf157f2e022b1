// The GST returns desk, loaded when first opened.
export { GstReturns } from './GstReturns';
