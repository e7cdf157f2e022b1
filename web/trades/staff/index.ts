// Staff commission: a panel that the services page and the garage desk show.
export { StaffCommission } from './StaffCommission';
