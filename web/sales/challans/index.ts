// The challan desk, loaded when first opened.
export { Challans } from './Challans';
