// The lab desk, loaded the first time it is opened.
export { Lab } from './Lab';
