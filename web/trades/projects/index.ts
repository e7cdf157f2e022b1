// The contractor desk, loaded the first time it is opened.
export { Projects } from './Projects';
