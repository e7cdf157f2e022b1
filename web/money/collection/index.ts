// The collection desk, loaded on first use.
export { Collection } from './Collection';
