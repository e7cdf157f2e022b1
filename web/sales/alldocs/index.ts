// The all-documents desk.
export { Vouchers } from './Vouchers';
