// The GST period screens, loaded when first opened.
export { GstPeriods } from './GstPeriods';
