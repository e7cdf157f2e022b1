// The rooms desk, loaded the first time it is opened.
export { Rooms } from './Rooms';
