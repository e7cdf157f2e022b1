// The route record: a screen id and the optional fields only that screen reads.
export type Route = {
  name: string;
  tab?: string;
  id?: string;
  mode?: string;
  section?: string;
  kind?: string;
  roomId?: string;
  pattiId?: string;
  farmerId?: string;
  raId?: string;
  prefill?: unknown;
  editId?: string;
  then?: unknown;
  partyStart?: unknown;
  addParty?: unknown;
  serviceStart?: unknown;
  scan?: unknown;
  start?: unknown;
  file?: unknown;
  view?: unknown;
  invoiceId?: string;
  customer?: unknown;
  billId?: string;
  billLabel?: string;
  scrap?: boolean;
  draft?: unknown;
  scanV2?: boolean;
  fromOrder?: unknown;
  /** A new document started from another one (a challan from a bill). */
  from?: unknown;
  guide?: unknown;
  payPaise?: number;
  queued?: unknown;
  /** Only on the counter route: the screen shown as a desk. */
  desk?: Route;
};

export type Go = (route: Route) => void;

export const BARE_COUNTER: Route = Object.freeze({ name: 'counter' }) as Route;

/** What the frame hands a desk besides the route. */
export type DeskContext = {
  go: (r: Route) => void;
  onSignedOut: () => void;
  business: DeskBusiness | null;
};

export type DeskBusiness = {
  id: string;
  industryType?: string | null;
  ruleOverrides?: unknown;
  barMode?: boolean | null;
  gtaForwardCharge?: boolean | null;
  role?: string | null;
  [field: string]: unknown;
};
