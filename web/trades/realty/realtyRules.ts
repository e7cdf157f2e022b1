// The realty desk's own rules: the numbers typed (amounts, the area, percents), the schedule check
// and its running total, the schedule templates, a unit's name and the bodies sent. The figures of
// a booking (stage amounts, GST, TDS, the affordable verdict) are the cloud's.
import { markText, translate } from '../../i18n/translate';
import { parsePercent, percentTrimmed, rupeesTrimmed } from '../desk/amounts';

export type UnitKind = 'FLAT' | 'HOUSE' | 'SHOP' | 'OFFICE' | 'PLOT';
export type UnitStatus = 'AVAILABLE' | 'BOOKED' | 'POSSESSED';

export const UNIT_KINDS: readonly { value: UnitKind; word: string }[] = [
  { value: 'FLAT', word: markText('Flat') }, { value: 'HOUSE', word: markText('House / bungalow') },
  { value: 'SHOP', word: markText('Shop') }, { value: 'OFFICE', word: markText('Office') }, { value: 'PLOT', word: markText('Plot of land') },
];
export const kindWord = (k: string | null | undefined) => translate(UNIT_KINDS.find((x) => x.value === k)?.word ?? k ?? '');

export const STATUS_PILLS: Readonly<Record<UnitStatus, { word: string; tone: string }>> = {
  AVAILABLE: { word: markText('Available'), tone: 'success' },
  BOOKED: { word: markText('Booked'), tone: 'pending' },
  POSSESSED: { word: markText('Handed over'), tone: 'neutral' },
};

const GST_WORDS: Readonly<Record<string, string>> = {
  OUTSIDE: markText('No GST'), AFFORDABLE: markText('GST 1% (affordable)'), RESIDENTIAL: markText('GST 5%'),
};
export const gstWord = (treatment: string | null | undefined) => translate(GST_WORDS[treatment ?? ''] ?? markText('GST at the rate book rate'));

// ---- the cloud's records ----

export interface StageGst { treatment: string; review?: string | null; why?: string | null }
export interface RealtyStage {
  id: string; label: string; shareBps: number; dueOn?: string | null; overdue?: boolean; amountPaise: number; gst?: StageGst | null;
  tdsPaise?: number; status: 'PENDING' | 'BILLED'; invoiceId?: string | null; invoiceNumber?: string | null;
}
export interface RealtyUnit {
  id: string; projectName: string; block?: string | null; unitNo: string; floor?: string | null; kind: UnitKind;
  carpetSqftX100?: number | null; ratePerSqftPaise?: number | null; agreementPaise: number; reraNo?: string | null;
  siteStateCode?: string | null; notes?: string | null; affordable?: boolean; metro?: boolean; affordableReason?: string | null;
  affordableQualifies?: boolean | null; affordableProblems?: string[]; status: UnitStatus; buyerName?: string | null;
  buyerContactId?: string | null; bookedOn?: string | null; billedPaise?: number; toBillPaise?: number; completionOn?: string | null;
  possessionOn?: string | null; tdsApplies?: boolean; stages?: RealtyStage[];
}
export interface UnitRow {
  id: string; projectName: string; block?: string | null; unitNo: string; kind: UnitKind; buyerName?: string | null;
  status: UnitStatus; agreementPaise: number; billedPaise?: number;
}
export interface RealtySummary {
  available: number; booked: number; possessed: number; agreedPaise: number; billedPaise: number; toBillPaise: number;
  overdueStages: number; overduePaise: number;
}

/** Project, a blank and the block when there is one, a middle dot, the unit number. */
export function unitName(u: { projectName?: string | null; block?: string | null; unitNo?: string | null }): string {
  const block = (u.block ?? '').trim();
  return `${(u.projectName ?? '').trim()}${block ? ` ${block}` : ''} · ${(u.unitNo ?? '').trim()}`;
}

// ---- numbers typed ----

const MAX_PAISE = 100_000_000_000_000;

/** An amount or rate: 1-12 digits (commas ignored), up to 2 decimals, 1 paisa to 10^14 paise. */
export function parseAmount(text: string): number | null {
  const m = /^(\d{1,12})(?:\.(\d{1,2}))?$/.exec(text.trim().replace(/,/g, ''));
  if (!m) return null;
  const v = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return v >= 1 && v <= MAX_PAISE ? v : null;
}

/** A carpet area in sq ft to hundredths: 1-7 digits, up to 2 decimals, at least 0.01. */
export function parseArea(text: string): number | null {
  const m = /^(\d{1,7})(?:\.(\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  const v = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return v >= 1 && v <= 100_000_000 ? v : null;
}

export const amountText = (paise: number | null | undefined) => (paise == null ? '' : rupeesTrimmed(paise));
export const areaText = (x100: number | null | undefined) => (x100 == null ? '' : rupeesTrimmed(x100));

// ---- the schedule ----

export interface StageDraft { label: string; percent: string; dueOn: string }

type Template = readonly (readonly [string, number])[];
export const STAGE_TEMPLATES: Readonly<Record<'construction' | 'possession' | 'single', Template>> = {
  construction: [
    [markText('Booking'), 10], [markText('On agreement'), 20], [markText('Plinth completed'), 15], [markText('Slabs completed'), 30],
    [markText('Brickwork and plaster'), 10], [markText('Flooring and fittings'), 10], [markText('On possession'), 5],
  ],
  possession: [[markText('Booking'), 10], [markText('On agreement'), 20], [markText('On possession'), 70]],
  single: [[markText('Full payment'), 100]],
};

/** A template's rows, their names in the desk's language and the due days empty. */
export const templateRows = (name: keyof typeof STAGE_TEMPLATES): StageDraft[] =>
  STAGE_TEMPLATES[name].map(([label, pct]) => ({ label: translate(label), percent: String(pct), dueOn: '' }));

export const blankStage = (): StageDraft => ({ label: '', percent: '', dueOn: '' });

const DAY = /^\d{4}-\d{2}-\d{2}$/;
function isDay(text: string): boolean {
  if (!DAY.test(text)) return false;
  const [y, m, d] = text.split('-').map(Number);
  const t = new Date(Date.UTC(y, m - 1, d));
  return t.getUTCFullYear() === y && t.getUTCMonth() === m - 1 && t.getUTCDate() === d;
}

/** The first problem of a schedule, in the desk's words; null when it may be sent. */
export function checkStages(rows: readonly StageDraft[]): string | null {
  if (!rows.length) return translate(markText('Add at least one stage'));
  if (rows.some((r) => !r.label.trim())) return translate(markText('Every stage needs a name'));
  const shares = rows.map((r) => parsePercent(r.percent));
  if (shares.some((s) => s === null || s === 0)) return translate(markText('Type the percent of every stage (above 0, at most 100)'));
  if (rows.some((r) => r.dueOn.trim() && !isDay(r.dueOn.trim()))) return translate(markText('A due date is not a date'));
  const total = shares.reduce<number>((a, s) => a + (s ?? 0), 0);
  if (total !== 10_000) return translate(markText('The stages must add up to 100%'));
  return null;
}

/** The running total in basis points, or null while a percent is not valid. */
export function stagesTotal(rows: readonly StageDraft[]): number | null {
  let total = 0;
  for (const r of rows) {
    const s = parsePercent(r.percent);
    if (s === null) return null;
    total += s;
  }
  return total;
}

export const stageBody = (rows: readonly StageDraft[]) =>
  rows.map((r) => {
    const body: Record<string, unknown> = { label: r.label.trim(), shareBps: parsePercent(r.percent) ?? 0 };
    if (r.dueOn.trim()) body.dueOn = r.dueOn.trim();
    return body;
  });

export const stageRowsOf = (stages: readonly RealtyStage[]): StageDraft[] =>
  stages.map((s) => ({ label: s.label, percent: percentTrimmed(s.shareBps), dueOn: s.dueOn ?? '' }));

/** The first pending stage, the only one that may be billed, and only while the unit is booked. */
export function billableStageId(u: Pick<RealtyUnit, 'status' | 'stages'>): string | null {
  if (u.status !== 'BOOKED') return null;
  return (u.stages ?? []).find((s) => s.status !== 'BILLED')?.id ?? null;
}

// ---- the unit form ----

export interface UnitDraft {
  projectName: string; block: string; unitNo: string; floor: string; kind: UnitKind; area: string; rate: string; amount: string;
  reraNo: string; siteStateCode: string; notes: string; affordable: boolean; metro: boolean; affordableReason: string;
}

export const newUnitDraft = (): UnitDraft => ({
  projectName: '', block: '', unitNo: '', floor: '', kind: 'FLAT', area: '', rate: '', amount: '', reraNo: '', siteStateCode: '',
  notes: '', affordable: false, metro: false, affordableReason: '',
});

export const unitDraftOf = (u: RealtyUnit): UnitDraft => ({
  projectName: u.projectName, block: u.block ?? '', unitNo: u.unitNo, floor: u.floor ?? '', kind: u.kind, area: areaText(u.carpetSqftX100),
  rate: amountText(u.ratePerSqftPaise), amount: amountText(u.agreementPaise), reraNo: u.reraNo ?? '', siteStateCode: u.siteStateCode ?? '',
  notes: u.notes ?? '', affordable: !!u.affordable, metro: !!u.metro, affordableReason: u.affordableReason ?? '',
});

export const canClaimAffordable = (kind: UnitKind) => kind === 'FLAT' || kind === 'HOUSE';

export function unitSaveable(d: UnitDraft): boolean {
  return !!d.projectName.trim() && !!d.unitNo.trim() && parseAmount(d.amount) !== null
    && (!d.area.trim() || parseArea(d.area) !== null) && (!d.rate.trim() || parseAmount(d.rate) !== null)
    && (!d.siteStateCode.trim() || /^\d{2}$/.test(d.siteStateCode.trim()));
}

export function unitBody(d: UnitDraft): Record<string, unknown> {
  const affordable = d.affordable && canClaimAffordable(d.kind);
  const body: Record<string, unknown> = {
    projectName: d.projectName.trim(), unitNo: d.unitNo.trim(), kind: d.kind, agreementPaise: parseAmount(d.amount), affordable, metro: affordable && d.metro,
  };
  const optional: [string, unknown][] = [
    ['block', d.block.trim() || null], ['floor', d.floor.trim() || null], ['carpetSqftX100', d.area.trim() ? parseArea(d.area) : null],
    ['ratePerSqftPaise', d.rate.trim() ? parseAmount(d.rate) : null], ['siteStateCode', d.siteStateCode.trim() || null],
    ['reraNo', d.reraNo.trim() || null], ['notes', d.notes.trim() || null],
  ];
  for (const [k, v] of optional) if (v !== null) body[k] = v;
  if (affordable && d.affordableReason.trim()) body.affordableReason = d.affordableReason.trim();
  return body;
}
