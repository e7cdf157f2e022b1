// The rate board desk, loaded the first time it is opened.
export { MetalRates } from './MetalRates';
