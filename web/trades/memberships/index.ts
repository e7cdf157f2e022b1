// The membership desk, loaded the first time it is opened.
export { Memberships } from './Memberships';
