// The garage desk, loaded the first time it is opened (the job form takes its intake pieces from GarageIntake).
export { Garage } from './Garage';
