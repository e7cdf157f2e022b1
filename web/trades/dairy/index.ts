// The dairy collection desk, loaded on first use.
export { Dairy } from './Dairy';
