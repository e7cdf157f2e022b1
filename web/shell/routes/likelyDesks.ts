// The counter's idle prefetch of the desks its rail opens most, through the desk frame's own module
// cache (the frame is read only when the prefetch runs).
import { LIKELY_DESKS, prefetchWhenIdle } from './deskPrefetch';

export function prefetchLikelyDesks(): () => void {
  return prefetchWhenIdle(LIKELY_DESKS, (name) => import('./DeskView').then((m) => m.prefetchDesk(name)));
}
