// The new-transaction chooser.
export { NewTransaction } from './NewTransaction';
