// The realty desk, loaded the first time it is opened.
export { Realty } from './Realty';
