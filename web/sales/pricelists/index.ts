// The price-list desk, loaded when first opened.
export { PriceLists } from './PriceLists';
