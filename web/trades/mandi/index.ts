// The mandi desk, loaded the first time it is opened.
export { Mandi } from './Mandi';
