// The reports desk, loaded the first time the reports screen is opened.
export { Reports } from './Reports';
