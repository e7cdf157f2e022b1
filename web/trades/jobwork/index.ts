// The job work register, loaded the first time it is opened.
export { JobWorkDesk, JobWorkRegister } from './JobWorkRegister';
