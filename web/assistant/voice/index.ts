// The voice screen, loaded the first time it is opened.
export { Voice } from './Voice';
