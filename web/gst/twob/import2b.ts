// From the chosen GSTR-2B file to the import request: size, JSON, whose 2B and which period it is,
// then its rows. Nothing is sent unless every step passes; each refusal names what is wrong.
import { translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { gstPeriodLabel, parseGstPeriod } from '../../shell/kit/period';
import { pageSlicer, type Slicer } from '../../shell/slices';
import { read2bInSlices, twoBDocument, type Gstr2bRow } from './read2b';

/** The largest 2B file taken, in MB; the portal's files are far smaller, and the whole file is parsed at once. */
export const TWOB_FILE_MAX_MB = 20;
const MAX_BYTES = TWOB_FILE_MAX_MB * 1024 * 1024;

export type Import2bRequest = { period: string; invoices: Gstr2bRow[]; sourceLabel: string };

/** What the import needs of the chosen file (a File, or a stand-in in tests). */
export type TwoBFile = { name: string; size: number; text: () => Promise<string> };

export type Prepared2b = { request: Import2bRequest } | { error: string };

export function import2bRequest(period: string, invoices: Gstr2bRow[], fileName: string, now: Date = new Date()): Import2bRequest {
  return { period, invoices, sourceLabel: `${fileName} imported ${istDay(now)}` };
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A field of the file's head, at the top or inside its "data" wrapper. */
function headField(value: unknown, name: string): string | null {
  for (const at of [twoBDocument(value), value]) {
    if (isObj(at) && typeof at[name] === 'string' && at[name].trim()) return at[name].trim();
  }
  return null;
}

/** Whether the 2B's month (MMYYYY) lies in the chosen period; true when either cannot be read. */
function periodHolds(chosen: string, returnPeriod: string): boolean {
  const month = parseGstPeriod(returnPeriod);
  const period = parseGstPeriod(chosen);
  if (!month || month.quarterly || !period) return true;
  return month.year === period.year && month.startMonth >= period.startMonth && month.startMonth < period.startMonth + period.months;
}

/** Why this 2B does not belong to this shop and period, or null when it does (or cannot say). */
export function twoBHeadProblem(value: unknown, period: string, shopGstin: string | null | undefined): string | null {
  const fileGstin = headField(value, 'gstin')?.toUpperCase() ?? null;
  const ownGstin = typeof shopGstin === 'string' && shopGstin.trim() ? shopGstin.trim().toUpperCase() : null;
  if (fileGstin && ownGstin && fileGstin !== ownGstin) {
    return translateWith("This GSTR-2B is for GSTIN {0}, but this shop's GSTIN is {1}. Download the 2B of this shop from the GST portal.", fileGstin, ownGstin);
  }
  const returnPeriod = headField(value, 'rtnprd');
  if (returnPeriod && !periodHolds(period, returnPeriod)) {
    return translateWith('This GSTR-2B is for {0}, but the chosen period is {1}. Choose {0}, or download the 2B of {1} from the GST portal.',
      gstPeriodLabel(returnPeriod), gstPeriodLabel(period));
  }
  return null;
}

export type Prepare2bOptions = {
  period: string;
  shopGstin?: string | null;
  slicer?: Slicer;
  /** Says the answer is no longer wanted (another file was chosen); the reading then stops. */
  stale?: () => boolean;
  now?: Date;
};

/** Reads the chosen file into the import request, or the reason it cannot be sent; null once stale. */
export async function prepare2bImport(file: TwoBFile, options: Prepare2bOptions): Promise<Prepared2b | null> {
  const { period, shopGstin, slicer = pageSlicer, stale = () => false } = options;
  if (file.size > MAX_BYTES) {
    return { error: translateWith('That file is bigger than {0} MB, far more than a GSTR-2B. Choose the GSTR-2B JSON downloaded from the GST portal.', TWOB_FILE_MAX_MB) };
  }
  let source: string;
  try {
    source = await file.text();
  } catch {
    return { error: translate('That file could not be read. Choose it again.') };
  }
  if (stale()) return null;
  let value: unknown;
  try {
    value = JSON.parse(source);
  } catch {
    return { error: translate('That file is not JSON. Download the GSTR-2B as JSON from the GST portal.') };
  }
  const problem = twoBHeadProblem(value, period, shopGstin);
  if (problem) return { error: problem };
  const read = await read2bInSlices(value, slicer, stale);
  if (!read) return null;
  if ('error' in read) return read;
  return { request: import2bRequest(period, read.rows, file.name, options.now) };
}
