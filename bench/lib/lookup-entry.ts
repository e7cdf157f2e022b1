// One bundle holding the store lookups and the seam they read through, for the lookup benchmark.
export { productByCode, productByScaleCode } from '../../web/items/lookup';
export { setProductSource } from '../../web/items/productSource';
