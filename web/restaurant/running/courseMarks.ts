// Course marks of dishes not yet sent, kept per dish on this computer: a dish of a later course
// can be held back and fired when the table is ready for it. Losing them only un-holds dishes.
export const MAX_COURSE = 5;
const KEY = 'vq.rest.course.';

export interface CourseMark {
  course: number;
  held: boolean;
}

const listeners = new Set<() => void>();
let version = 0;

function told(): void {
  version += 1;
  for (const l of [...listeners]) l();
}

/** Follows every change of the marks made in this window. */
export function onCourseMarks(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

export function courseMarksVersion(): number {
  return version;
}

const courseOf = (v: unknown): number =>
  typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= MAX_COURSE ? v : 1;

/** The dish's mark, or null when it has none (course 1, not held). */
export function readCourseMark(dishId: string): CourseMark | null {
  let raw: string | null = null;
  try { raw = localStorage.getItem(KEY + dishId); } catch { return null; }
  if (raw === null) return null;
  try {
    const o = JSON.parse(raw) as { course?: unknown; held?: unknown } | null;
    if (!o || typeof o !== 'object') return null;
    const mark = { course: courseOf(o.course), held: o.held === true };
    return mark.course === 1 && !mark.held ? null : mark;
  } catch {
    return null;
  }
}

/** A dish's course and hold as the screen shows them. */
export function courseMarkOf(dishId: string): CourseMark {
  return readCourseMark(dishId) ?? { course: 1, held: false };
}

export function writeCourseMark(dishId: string, mark: CourseMark): void {
  const m = { course: courseOf(mark.course), held: mark.held === true };
  try {
    if (m.course === 1 && !m.held) localStorage.removeItem(KEY + dishId);
    else localStorage.setItem(KEY + dishId, JSON.stringify(m));
  } catch { /* storage full: the dish simply is not held */ }
  told();
}

export function clearCourseMarks(dishIds: readonly string[]): void {
  for (const id of dishIds) {
    try { localStorage.removeItem(KEY + id); } catch { /* nothing kept */ }
  }
  if (dishIds.length) told();
}

/** "Hold courses 2 and later": every dish marked for course 2 or more is held; the rest keep theirs. */
export function holdLaterCourses(dishIds: readonly string[]): void {
  for (const id of dishIds) {
    const m = readCourseMark(id);
    if (m && m.course >= 2 && !m.held) writeCourseMark(id, { ...m, held: true });
  }
}
