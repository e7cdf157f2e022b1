// The purchase bill model: the form, its estimate, the save conditions, the body sent and the bill read back.
export * from './lineForm';
export * from './units';
export * from './estimate';
export * from './rcm';
export * from './itc';
export * from './jewel';
export * from './distributor';
export * from './work';
export * from './payload';
export * from './bill';
