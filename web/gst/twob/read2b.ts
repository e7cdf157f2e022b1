// Reading the portal's GSTR-2B JSON down to one row per supplier invoice. The reading is written
// as steps so a file of tens of thousands of invoices can be read in slices between the page's
// own work; `read2bFile` runs the same steps through at once.
import { runSteps, stepsInSlices, type Slicer, type Steps } from '../../shell/slices';

export type Gstr2bRow = {
  supplierGstin: string;
  supplierName: string | null;
  invoiceNumber: string;
  invoiceDate: string;
  /** Rupees as the portal wrote them. */
  taxableValue: unknown;
  igst: unknown;
  cgst: unknown;
  sgst: unknown;
  cess: unknown;
  itcAvailable: boolean;
};

export type Read2bResult = { rows: Gstr2bRow[] } | { error: string };

// These texts are shown as they stand, in English: they name the portal file's own fields.
const NO_SECTION = 'This is not a GSTR-2B file from the GST portal — it has no B2B invoices section (docdata.b2b).';
const NO_INVOICES = 'The file has no B2B invoices for this period — there is nothing to import.';
const noTaxableValue = (inum: string, ctin: string) =>
  `Invoice ${inum} from ${ctin} has no invoice-level taxable value. Download the 2B JSON again from the portal; Quorvel does not add item rows up itself.`;

/** Invoices read between two chances to pause. */
const STEP_INVOICES = 256;

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const missing = (v: unknown) => v === undefined || v === null;
const text = (v: unknown) => (missing(v) ? '' : String(v));

/** DD-MM-YYYY as YYYY-MM-DD; any other form passed on as text. */
function isoDate(v: unknown): string {
  const s = text(v);
  const m = /^(\d{2})-(\d{2})-(\d{4})$/.exec(s);
  return m ? `${m[3]}-${m[2]}-${m[1]}` : s;
}

/** The document itself: the object under "data" when the file wraps it so. */
export function twoBDocument(value: unknown): unknown {
  return isObj(value) && isObj(value.data) ? value.data : value;
}

export function* read2bSteps(value: unknown): Steps<Read2bResult> {
  const doc = twoBDocument(value);
  const suppliers = isObj(doc) && isObj(doc.docdata) ? doc.docdata.b2b : undefined;
  if (!Array.isArray(suppliers)) return { error: NO_SECTION };
  const rows: Gstr2bRow[] = [];
  let sinceStep = 0;
  for (const supplier of suppliers) {
    if (!isObj(supplier) || !Array.isArray(supplier.inv)) continue;
    for (const inv of supplier.inv) {
      if (!isObj(inv)) continue;
      if (missing(inv.txval)) {
        return { error: noTaxableValue(missing(inv.inum) ? '?' : String(inv.inum), missing(supplier.ctin) ? '?' : String(supplier.ctin)) };
      }
      rows.push({
        supplierGstin: text(supplier.ctin),
        supplierName: missing(supplier.trdnm) ? null : String(supplier.trdnm),
        invoiceNumber: text(inv.inum),
        invoiceDate: isoDate(inv.dt),
        taxableValue: inv.txval,
        igst: inv.igst ?? 0,
        cgst: inv.cgst ?? 0,
        sgst: inv.sgst ?? 0,
        cess: inv.cess ?? 0,
        itcAvailable: inv.itcavl !== 'N',
      });
      if (++sinceStep >= STEP_INVOICES) { sinceStep = 0; yield; }
    }
  }
  return rows.length ? { rows } : { error: NO_INVOICES };
}

/** The rows of a parsed GSTR-2B file, or the reason it cannot be imported. */
export function read2bFile(value: unknown): Read2bResult {
  return runSteps(read2bSteps(value));
}

/** The same reading in slices; null once `stale` says the answer is no longer wanted. */
export function read2bInSlices(value: unknown, slicer: Slicer, stale?: () => boolean): Promise<Read2bResult | null> {
  return stepsInSlices(read2bSteps(value), slicer, stale);
}
