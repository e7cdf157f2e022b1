// The factory desk, loaded the first time it is opened.
export { Factory } from './Factory';
