// The truck-load desk, loaded the first time it is opened.
export { MfgLoads } from './Loads';
