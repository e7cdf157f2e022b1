// The catalogue screens loaded on first use.
export { Categories } from './Categories';
