// The accounting books, loaded when first opened.
export { Accounting } from './Accounting';
export { Statement } from './bookParts';
