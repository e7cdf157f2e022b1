// The farmer form's checks and the supplier party it sends. A farmer is a VENDOR party; what the
// shop owes him from before is stored below zero, and the bank account number never rides on the
// party (the cloud keeps it apart, sent once the party exists).
import { toPaise } from '../../shell/format';

export interface FarmerFields {
  name: string; village: string; phone: string; owed: string;
  upi: string; bank: string; ifsc: string; holder: string; account: string;
}

export const EMPTY_FARMER: FarmerFields = { name: '', village: '', phone: '', owed: '', upi: '', bank: '', ifsc: '', holder: '', account: '' };

export const FARMER_LIMITS: Readonly<Record<keyof FarmerFields, number | undefined>> = {
  name: 191, village: 60, phone: 15, owed: undefined, upi: 80, bank: 80, ifsc: 11, holder: 120, account: 18,
};

const OWED = /^\d{1,9}(?:\.\d{1,2})?$/;
const UPI = /^[A-Za-z0-9._-]{2,255}@[A-Za-z][A-Za-z0-9.-]{1,63}$/;
const IFSC = /^[A-Z]{4}0[A-Z0-9]{6}$/;
const ACCOUNT = /^\d{9,18}$/;

export type FarmerProblem = 'owed' | 'upi' | 'ifsc' | 'account';

/** The fields that fail their check (a blank one never does). */
export function farmerProblems(f: FarmerFields): Set<FarmerProblem> {
  const out = new Set<FarmerProblem>();
  const t = (s: string) => s.trim();
  if (t(f.owed) && !OWED.test(t(f.owed))) out.add('owed');
  if (t(f.upi) && !UPI.test(t(f.upi))) out.add('upi');
  if (t(f.ifsc) && !IFSC.test(t(f.ifsc).toUpperCase())) out.add('ifsc');
  if (t(f.account) && !ACCOUNT.test(t(f.account))) out.add('account');
  return out;
}

export const farmerCanSave = (f: FarmerFields): boolean => f.name.trim() !== '' && farmerProblems(f).size === 0;

/** The party sent to the cloud; blank fields are left out. `today` is the computer's own day. */
export function farmerParty(f: FarmerFields, today: string): Record<string, unknown> {
  const out: Record<string, unknown> = { displayName: f.name.trim(), type: 'VENDOR' };
  const put = (key: string, v: string) => { if (v.trim()) out[key] = v.trim(); };
  put('phone', f.phone);
  if (f.village.trim()) out.billingAddress = { city: f.village.trim() };
  const owed = f.owed.trim() ? toPaise(f.owed) : null;
  if (owed !== null && owed > 0) { out.openingBalancePaise = -owed; out.openingBalanceDate = today; }
  put('payoutUpiId', f.upi);
  put('payoutBankName', f.bank);
  put('payoutIfsc', f.ifsc.toUpperCase());
  put('payoutAccountName', f.holder);
  return out;
}
