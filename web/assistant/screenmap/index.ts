// The Search screen, loaded the first time it is opened.
export { Search } from './Search';
