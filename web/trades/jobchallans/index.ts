// The job-work challans desk, loaded the first time it is opened.
export { JobWorkChallans } from './JobWorkChallans';
