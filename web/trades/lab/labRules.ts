// The lab desk's rules: its status and flag words, the intake's check and body, which results
// changed on the page, and when a report may be released. Prices, report numbers and due days are
// the cloud's.
import { markText } from '../../i18n/translate';
import { parseRupees } from '../desk/amounts';

export type LabFilter = 'open' | 'ready' | 'unbilled' | 'all';
export const LAB_FILTERS: readonly { value: LabFilter; word: string }[] = [
  { value: 'open', word: markText('To do') }, { value: 'ready', word: markText('Reports to hand over') },
  { value: 'unbilled', word: markText('Not billed') }, { value: 'all', word: markText('All') },
];
export const filterOf = (tab: unknown): LabFilter => (tab === 'ready' ? 'ready' : 'open');

export const LAB_STATUS: Readonly<Record<string, { word: string; pill: string }>> = {
  COLLECTED: { word: markText('Sample taken'), pill: 'pending' },
  REPORTED: { word: markText('Report ready'), pill: 'partial' },
  DELIVERED: { word: markText('Handed over'), pill: 'success' },
  CANCELLED: { word: markText('Cancelled'), pill: 'cancelled' },
};

export const LAB_FLAGS: readonly { value: string; word: string }[] = [
  { value: 'NORMAL', word: markText('Normal') }, { value: 'HIGH', word: markText('High') },
  { value: 'LOW', word: markText('Low') }, { value: 'ABNORMAL', word: markText('Abnormal') },
];

export const GENDERS: readonly { value: string; word: string }[] = [
  { value: '', word: markText('Not said') }, { value: 'MALE', word: markText('Male') },
  { value: 'FEMALE', word: markText('Female') }, { value: 'OTHER', word: markText('Other') },
];

export interface ListedTest { name: string; sample?: string; ratePaise: number; hours?: number; unit?: string; range?: string }
export interface LabTest {
  name: string; sample: string | null; ratePaise: number; result: string | null; flag: string | null; unit: string | null; range: string | null;
}
export interface LabSample {
  id: string; sampleNo: string; status: string; collectedOn: string; contactId: string | null; patientName: string; patientAge: string | null;
  gender: string | null; phone: string | null; referredBy: string | null; notes: string | null; subtotalPaise: number; reportNo: string | null;
  reportDueOn: string | null; cancelReason: string | null; resultsIn: number; invoiceId: string | null;
  invoice: { id: string; invoiceNumber: string | null } | null; tests: LabTest[];
}
export type LabSampleRow = Pick<LabSample, 'id' | 'sampleNo' | 'collectedOn' | 'patientName' | 'subtotalPaise' | 'reportNo' | 'reportDueOn' | 'status'>
  & { tests: { name: string }[] };

const PHONE = /^[0-9+\-() ]{6,20}$/;
/** Empty, or 6 to 20 characters of digits, "+", "-", brackets and blanks. */
export const phoneOk = (text: string): boolean => text.trim() === '' || PHONE.test(text.trim());

/** Listed tests whose name holds the text, in any case. */
export const findTests = (list: readonly ListedTest[], text: string): ListedTest[] => {
  const t = text.trim().toLowerCase();
  return t ? list.filter((x) => x.name.toLowerCase().includes(t)) : [...list];
};

export interface OneOff { name: string; ratePaise: number }
export interface IntakeForm {
  customer: { id: string; name: string } | null; walkIn: string; age: string; gender: string; phone: string; referredBy: string; notes: string;
  picked: readonly string[]; oneOffs: readonly OneOff[];
}

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/** The one-off test to add from its two inputs, or null while they do not hold (or the test is already in). */
export function oneOffOf(name: string, price: string, f: Pick<IntakeForm, 'picked' | 'oneOffs'>): OneOff | null {
  const n = name.trim();
  const rate = parseRupees(price);
  if (!n || rate === null || price.trim() === '') return null;
  if (f.picked.some((p) => sameName(p, n)) || f.oneOffs.some((o) => sameName(o.name, n))) return null;
  return { name: n, ratePaise: rate };
}

/** The create body, or null while the form does not hold (the button stays disabled). */
export function intakeBody(f: IntakeForm): Record<string, unknown> | null {
  const name = (f.customer?.name ?? f.walkIn).trim();
  if (!name || (f.picked.length === 0 && f.oneOffs.length === 0) || !phoneOk(f.phone)) return null;
  const body: Record<string, unknown> = { patientName: name };
  if (f.customer) body.contactId = f.customer.id;
  const put = (k: string, v: string) => { if (v.trim()) body[k] = v.trim(); };
  put('patientAge', f.age);
  put('gender', f.gender);
  put('phone', f.phone);
  put('referredBy', f.referredBy);
  put('notes', f.notes);
  body.tests = [...f.picked.map((n) => ({ name: n })), ...f.oneOffs.map((o) => ({ name: o.name, ratePaise: o.ratePaise }))];
  return body;
}

export interface ResultEdit { result: string; flag: string }
export type ResultEdits = Readonly<Record<string, ResultEdit>>;

/** What the page shows for a test: its edit, else the saved values. */
export const shownResult = (t: LabTest, edits: ResultEdits): ResultEdit => edits[t.name] ?? { result: t.result ?? '', flag: t.flag ?? '' };

/** Only the tests changed on the page, each with its result and flag as shown. */
export function changedResults(tests: readonly LabTest[], edits: ResultEdits): { name: string; result: string; flag: string }[] {
  return tests.flatMap((t) => {
    const e = edits[t.name];
    if (!e || (e.result.trim() === (t.result ?? '') && e.flag === (t.flag ?? ''))) return [];
    return [{ name: t.name, result: e.result.trim(), flag: e.flag }];
  });
}

/** A report is released only with nothing unsaved and each test's result saved. */
export const canRelease = (tests: readonly LabTest[], edits: ResultEdits): boolean =>
  changedResults(tests, edits).length === 0 && tests.length > 0 && tests.every((t) => (t.result ?? '').trim() !== '');
