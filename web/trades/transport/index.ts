// The lorry receipt desk, loaded the first time it is opened.
export { LorryReceipts } from './LorryReceipts';
