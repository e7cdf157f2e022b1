// The commission desk, loaded on first use.
export { Commission } from './Commission';
