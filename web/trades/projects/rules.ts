// The contractor desk's own checks: retention stages, due days, BOQ repeats and units, rate-book
// lines, measurement row quantities and RA quantities to date. Quantities are exact thousandths
// (BigInt where a product can pass what a double holds), money integer paise, shares basis points.
import { markText, translate, translateWith } from '../../i18n/translate';

export type ProjectStatus = 'ACTIVE' | 'ON_HOLD' | 'COMPLETED' | 'CLOSED';

export const PROJECT_STATUS: Readonly<Record<ProjectStatus, { pill: string; tone: string; button: string }>> = {
  ACTIVE: { pill: markText('Active'), tone: 'success', button: markText('Mark active') },
  ON_HOLD: { pill: markText('On hold'), tone: 'warning', button: markText('Put on hold') },
  COMPLETED: { pill: markText('Completed'), tone: 'neutral', button: markText('Mark completed') },
  CLOSED: { pill: markText('Closed'), tone: 'neutral', button: markText('Close project') },
};

export const PROJECT_STEPS: Readonly<Record<ProjectStatus, readonly ProjectStatus[]>> = {
  ACTIVE: ['ON_HOLD', 'COMPLETED'],
  ON_HOLD: ['ACTIVE', 'COMPLETED'],
  COMPLETED: ['ACTIVE', 'CLOSED'],
  CLOSED: ['COMPLETED'],
};

/** The label of the button that moves a project from one status to another. */
export function moveLabel(from: ProjectStatus, to: ProjectStatus): string {
  return from === 'CLOSED' ? markText('Reopen project') : PROJECT_STATUS[to].button;
}

export const MAX_RETENTION_STAGES = 4;
export const MAX_RETENTION_BPS = 2000;
export const MAX_OVERRUN_BPS = 5000;
export const MAX_ROW_MILLIS = 99_999_999_999n;

export const BOQ_UNITS: readonly (readonly [string, string])[] = [
  ['SQFT', markText('sq ft')], ['SQM', markText('sq m')], ['CUM', markText('cu m')], ['RMT', markText('running m')], ['NOS', markText('nos')],
  ['KG', markText('kg')], ['MT', markText('tonne')], ['LTR', markText('litre')], ['SET', markText('set')], ['POINT', markText('point')],
  ['DAY', markText('day')], ['LS', markText('lump sum')],
];

export function unitWord(unit: string | null | undefined): string {
  const u = BOQ_UNITS.find(([k]) => k === unit);
  return u ? translate(u[1]) : String(unit ?? '');
}

const UNIT_WORDS: Readonly<Record<string, string>> = {
  SQFT: 'SQFT', SFT: 'SQFT', SQUAREFEET: 'SQFT', SQUAREFOOT: 'SQFT',
  SQM: 'SQM', SQMT: 'SQM', M2: 'SQM', SQUAREMETRE: 'SQM', SQUAREMETER: 'SQM',
  CUM: 'CUM', CUMT: 'CUM', M3: 'CUM', CUBICMETRE: 'CUM', CUBICMETER: 'CUM',
  RMT: 'RMT', RM: 'RMT', RMTR: 'RMT', M: 'RMT', MTR: 'RMT', METRE: 'RMT', METER: 'RMT', RUNNINGMETRE: 'RMT',
  NOS: 'NOS', NO: 'NOS', EACH: 'NOS', EA: 'NOS',
  KG: 'KG', KGS: 'KG', KILOGRAM: 'KG',
  MT: 'MT', TONNE: 'MT', TON: 'MT', TONNES: 'MT',
  LTR: 'LTR', L: 'LTR', LITRE: 'LTR', LITER: 'LTR',
  SET: 'SET', POINT: 'POINT', DAY: 'DAY', LS: 'LS', LUMPSUM: 'LS',
};

/** A rate book's unit as a BOQ unit, or null when the BOQ has no such unit. */
export function boqUnitOf(unit: string | null | undefined): string | null {
  const k = String(unit ?? '').replace(/[^A-Za-z0-9]/g, '').toUpperCase();
  return UNIT_WORDS[k] ?? null;
}

// ---- retention stages -------------------------------------------------------------------------

const SHARE = /^(\d{1,3})(?:\.(\d{1,2}))?$/;
/** 1-3 digits with up to 2 decimals, as basis points. */
export function shareBps(text: string | null | undefined): number | null {
  const m = SHARE.exec(String(text ?? '').trim());
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

/** Basis points as a percent number with trailing zeros dropped: 750 → "7.5". */
export function bpsText(bps: number): string {
  const whole = Math.floor(Math.abs(bps) / 100), frac = Math.abs(bps) % 100;
  const f = frac === 0 ? '' : `.${String(frac).padStart(2, '0').replace(/0$/, '')}`;
  return `${bps < 0 ? '-' : ''}${whole}${f}`;
}

export interface StageRow { upto: string; rate: string }
export interface RetentionStage { uptoBps: number; retentionBps: number }

/** The stages to send, or the first problem with its stage number. */
export function retentionStagesProblem(rows: readonly StageRow[]): { problem: string | null; stages: RetentionStage[] } {
  const kept = rows.filter((r) => r.upto.trim() !== '' || r.rate.trim() !== '');
  const stages: RetentionStage[] = [];
  let prev = 0;
  for (let i = 0; i < kept.length; i++) {
    const n = i + 1;
    const upto = shareBps(kept[i].upto), rate = shareBps(kept[i].rate);
    if (upto === null || upto < 1 || upto > 9999) return { problem: translateWith('Stage {0}: the work done must be between 1% and 99.99% of the contract value', n), stages };
    if (rate === null || rate > MAX_RETENTION_BPS) return { problem: translateWith('Stage {0}: retention can be up to 20%', n), stages };
    if (upto <= prev) return { problem: translateWith('Stage {0}: each stage must end after the one before it', n), stages };
    prev = upto;
    stages.push({ uptoBps: upto, retentionBps: rate });
  }
  if (kept.length > MAX_RETENTION_STAGES) return { problem: translate('Up to 4 stages of retention'), stages };
  return { problem: null, stages };
}

// ---- days -------------------------------------------------------------------------------------

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const lastDay = (y: number, m: number) => new Date(Date.UTC(y, m, 0)).getUTCDate();

export function isRealDay(text: string): boolean {
  const m = DAY.exec(text);
  if (!m) return false;
  const y = Number(m[1]), mo = Number(m[2]), d = Number(m[3]);
  return mo >= 1 && mo <= 12 && d >= 1 && d <= lastDay(y, mo);
}

/** The same day n months later (0 to 240), or that month's last day when it is shorter. */
export function addMonths(day: string, n: number): string | null {
  if (!isRealDay(day) || !Number.isInteger(n) || n < 0 || n > 240) return null;
  const [y, m, d] = day.split('-').map(Number);
  const total = (y * 12 + (m - 1)) + n;
  const ny = Math.floor(total / 12), nm = (total % 12) + 1;
  const nd = Math.min(d, lastDay(ny, nm));
  return `${String(ny).padStart(4, '0')}-${String(nm).padStart(2, '0')}-${String(nd).padStart(2, '0')}`;
}

const dayNumber = (day: string) => Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10))) / 86_400_000;

/** "More than a year from today" when the day is not real or lies more than 366 days from today. */
export function farDateProblem(day: string, today: string): string | null {
  if (!day) return null;
  if (!isRealDay(day) || Math.abs(dayNumber(day) - dayNumber(today)) > 366) return translate('More than a year from today: check the year');
  return null;
}

// ---- project code -----------------------------------------------------------------------------

const CODE = /^[A-Z0-9][A-Z0-9/-]{0,19}$/;
export const projectCodeOk = (code: string): boolean => code === '' || CODE.test(code);

// ---- BOQ --------------------------------------------------------------------------------------

export interface BoqRow { description: string; unit: string; rate: string }

/** Later lines that repeat an earlier line's work, unit and rate, 1-based. */
export function boqDuplicates(rows: readonly { description: string; unit: string; ratePaise: number | null }[]): { line: number; sameAs: number }[] {
  const seen = new Map<string, number>();
  const out: { line: number; sameAs: number }[] = [];
  rows.forEach((r, i) => {
    const words = r.description.trim().toLowerCase().replace(/\s+/g, ' ');
    if (!words || !r.ratePaise) return;
    const key = `${words}|${r.unit}|${r.ratePaise}`;
    const first = seen.get(key);
    if (first !== undefined) out.push({ line: i + 1, sameAs: first });
    else seen.set(key, i + 1);
  });
  return out;
}

export interface RateBookItem { code?: string | null; description?: string | null; unit?: string | null; ratePaise?: number | null }

/** Paise as rupees for a form: whole rupees without decimals, else two decimals. */
export function rupeesForForm(paise: number): string {
  return paise % 100 === 0 ? String(paise / 100) : (paise / 100).toFixed(2);
}

/** A new BOQ line from a rate book's row, and the unit notice when the book's unit is not one of the BOQ's. */
export function rateBookLine(item: RateBookItem): { description: string; unit: string; rate: string; qty: string; notice: string | null } {
  const description = `${String(item.code ?? '').trim()} - ${String(item.description ?? '').trim()}`.slice(0, 300);
  const unit = boqUnitOf(item.unit);
  return {
    description, unit: unit ?? 'SQM', rate: rupeesForForm(Number(item.ratePaise ?? 0)), qty: '',
    notice: unit ? null : translateWith('The book gives the unit "{0}", which this form does not have. Check the unit on the new line.', String(item.unit ?? '')),
  };
}

// ---- quantities -------------------------------------------------------------------------------

const SIGNED = /^(-?)(\d{1,8})(?:\.(\d{1,3}))?$/;
const PLAIN = /^(\d{1,8})(?:\.(\d{1,3}))?$/;

/** An optional "-", 1 to 8 digits and up to 3 decimals, in thousandths. */
export function parseSignedMillis(text: string | null | undefined): bigint | null {
  const m = SIGNED.exec(String(text ?? '').trim());
  if (!m) return null;
  const v = BigInt(m[2]) * 1000n + BigInt((m[3] ?? '').padEnd(3, '0'));
  return m[1] === '-' ? -v : v;
}

/** 1 to 8 digits with up to 3 decimals, no sign, in thousandths. */
export function parseMillis(text: string | null | undefined): number | null {
  const m = PLAIN.exec(String(text ?? '').trim());
  return m ? Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')) : null;
}

/** Thousandths as text: "1.61", "-1.777", "40". */
export function millisText(millis: bigint | number): string {
  const v = BigInt(millis);
  const neg = v < 0n, a = neg ? -v : v;
  const frac = String(a % 1000n).padStart(3, '0').replace(/0+$/, '');
  return `${neg ? '-' : ''}${a / 1000n}${frac ? `.${frac}` : ''}`;
}

export interface RowFactors { nos?: string; length?: string; breadth?: string; height?: string }

/** A row's quantity in thousandths: the exact product of its filled factors, rounded half away from zero. */
export function measurementRowQty(row: RowFactors): bigint | null {
  const filled = [row.nos, row.length, row.breadth, row.height].filter((f) => f !== undefined && f.trim() !== '') as string[];
  if (filled.length === 0) return null;
  let p = 1n;
  for (const f of filled) {
    const v = parseSignedMillis(f);
    if (v === null) return null;
    p *= v;
  }
  const d = 1000n ** BigInt(filled.length - 1);
  const neg = p < 0n, a = neg ? -p : p;
  const q = (a * 2n + d) / (2n * d);
  if (q > MAX_ROW_MILLIS) return null;
  return neg ? -q : q;
}

export function rowQtyProblem(row: RowFactors): string | null {
  const q = measurementRowQty(row);
  if (q === null) return translate('Fill Nos, length, breadth or height with numbers of up to 8 digits and 3 places');
  if (q === 0n) return translate('The row comes to 0: check the numbers');
  return null;
}

/** The most a line may measure to date: its contract quantity plus the allowance, cut to 0..5000. */
export function allowedQty(contractMillis: number, overrunBps: number): number {
  const a = Math.min(MAX_OVERRUN_BPS, Math.max(0, Math.trunc(Number.isFinite(overrunBps) ? overrunBps : 0)));
  return Number((BigInt(contractMillis) * BigInt(10000 + a)) / 10000n);
}

/** What is wrong with a quantity to date typed on a new RA bill; null when it is fine. */
export function qtyToDateProblem(typed: string, billedText: string | null | undefined, contractText: string | null | undefined, overrunBps: number): string | null {
  const q = parseMillis(typed);
  if (q === null) return translate('Type the quantity to date as a number (up to 3 decimals)');
  const billed = parseMillis(billedText) ?? 0;
  if (q < billed) return translateWith('Cannot be less than the {0} already billed', billedText ?? '0');
  const contract = parseMillis(contractText);
  if (contract !== null && q > allowedQty(contract, overrunBps)) return translateWith('More than the contract quantity {0} allows', contractText ?? '');
  return null;
}

// ---- variation orders and escalation ----------------------------------------------------------

export interface OrderLineForm { kind: 'ADD' | 'CHANGE'; boqLineId: string; description: string; unit: string; qty: string; rate: string }

/** Whether an order line may be saved: a signed quantity other than 0; an extra item with work, a rise and a rate. */
export function orderLineOk(l: OrderLineForm, toPaise: (t: string) => number | null): boolean {
  const q = parseSignedMillis(l.qty);
  if (q === null || q === 0n) return false;
  if (l.kind === 'ADD') return l.description.trim() !== '' && q > 0n && (toPaise(l.rate) ?? 0) > 0;
  return l.boqLineId !== '';
}

export interface EscalationPart { name: string; shareBps?: number; baseIndex?: string; baseRatePaise?: number }
export interface EscalationFormula { kind: string; fixedBps?: number; parts: EscalationPart[] }

// Shown in English as built: the formula's checks are not looked up in the dictionaries.
export function escalationProblem(f: EscalationFormula): string | null {
  if (f.kind !== 'INDEX' && f.kind !== 'MATERIAL') return 'Pick a formula kind';
  if (f.parts.length < 1 || f.parts.length > 8) return 'A formula has 1 to 8 parts';
  const seen = new Set<string>();
  let shares = 0;
  for (let i = 0; i < f.parts.length; i++) {
    const p = f.parts[i], n = i + 1, name = p.name.trim();
    if (!name) return `Part ${n}: give it a name`;
    if (seen.has(name.toLowerCase())) return `Part ${n}: "${name}" is listed twice`;
    seen.add(name.toLowerCase());
    if (f.kind === 'INDEX') {
      const share = p.shareBps ?? 0;
      if (!Number.isInteger(share) || share < 1 || share > 10000) return `Part ${n}: the share must be between 0 and 100%`;
      const base = parseSignedMillis(p.baseIndex ?? '');
      if (base === null || base <= 0n) return `Part ${n}: the base index must be more than 0`;
      shares += share;
    } else if (!((p.baseRatePaise ?? 0) > 0)) {
      return `Part ${n}: the base rate must be more than 0`;
    }
  }
  if (f.kind === 'INDEX') {
    const fixed = f.fixedBps ?? -1;
    if (!Number.isInteger(fixed) || fixed < 0 || fixed > 9000) return 'The part that does not move must be between 0 and 90%';
    if (fixed + shares !== 10000) return `The fixed part and the shares must add up to 100% (they add up to ${(fixed + shares) / 100}%)`;
  }
  return null;
}

export interface EscalationTyped { index?: string; qty?: string; rate?: string }

/** What an RA bill sends of today's figures: INDEX parts with a typed index; MATERIAL parts with a
 * typed quantity and a rate above 0; null when nothing is filled. */
export function escalationPayload(f: EscalationFormula | null | undefined, typed: Readonly<Record<string, EscalationTyped>>,
  toPaise: (t: string) => number | null): Record<string, unknown>[] | null {
  if (!f) return null;
  const out: Record<string, unknown>[] = [];
  for (const p of f.parts) {
    const t = typed[p.name] ?? {};
    if (f.kind === 'INDEX') {
      if ((t.index ?? '').trim()) out.push({ name: p.name, currentIndex: (t.index ?? '').trim() });
    } else {
      const rate = toPaise((t.rate ?? '').trim());
      if ((t.qty ?? '').trim() && rate !== null && rate > 0) out.push({ name: p.name, qty: (t.qty ?? '').trim(), currentRatePaise: rate });
    }
  }
  return out.length ? out : null;
}
