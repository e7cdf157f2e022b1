// A plain frame for the membership desk's end-to-end test: a rail with the counter's own desk jobs
// of a gym ("Members", "Renewals due", "Fees due") and the open desk beside it.
import { DESK_JOBS } from '../web/counter/config';
import { deskFrame } from './deskFrame.testkit';

const JOBS = ['members', 'renewalsDue', 'feesDue'] as const;

export default deskFrame(JOBS.map((k) => [DESK_JOBS[k]!.label, k] as const), (k) => DESK_JOBS[k]!.route(['gym']));
