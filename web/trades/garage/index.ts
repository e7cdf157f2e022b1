// The garage desk, loaded the first time it is opened, and the vehicle intake pieces of a workshop's job.
export { Garage } from './Garage';
