// The parties desk behind Customers: the customer list, which opens a party's page.
export { PartyList } from './list/PartyList';
