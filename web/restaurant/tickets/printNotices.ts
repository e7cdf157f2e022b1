// What the kitchen print queue says to the clerk: the failure text for a queue's reason, and a
// snapshot of the queue that changes only when what is shown would change.
import { translate, translateWith } from '../../i18n/translate';
import type { KitchenQueueState, KitchenResult } from '../../print';

/** The clerk's words for why a kitchen slip did not print. */
export function kitchenFailureText(reason: string, stationName: string | null | undefined): string {
  if (reason.startsWith('no printer is set')) {
    const where = stationName && stationName.trim() !== '' ? stationName : translate('this counter');
    return translateWith('No printer is set for {0}. Choose one under Set up tables > Kitchen stations.', where);
  }
  if (reason.startsWith('The printer is not connected')) {
    return translate('The printer is not connected. Switch it on, plug it in, and print again.');
  }
  if (reason.startsWith('This browser cannot reach a USB printer')) {
    return translate('This browser cannot reach a USB printer. Use Chrome or Edge.');
  }
  const network = /^The network printer (\S+) can be reached only/.exec(reason);
  if (network) {
    return `${translateWith('The network printer {0} can be reached only from the Quorvel desktop app. In a browser, install the printer in Windows and switch on', network[1])} "${translate('slip printer installed in Windows')}" ${translate('in Print settings.')}`;
  }
  const silent = /^The printer (\S+) did not answer\./.exec(reason);
  if (silent) return translateWith('The printer {0} did not answer. Switch it on and check its address.', silent[1]);
  return reason;
}

export interface NoticeSnapshot {
  entries: readonly KitchenResult[];
  waiting: number;
}

const EMPTY: NoticeSnapshot = { entries: [], waiting: 0 };

function shapeOf(state: KitchenQueueState): string {
  return `${state.waiting}|${state.entries.map((e) => `${e.job.id}:${e.ok ? 1 : 0}:${e.at}`).join(',')}`;
}

/** A reader of the queue's state that hands back the same snapshot while (job, outcome, time) and the waiting count stay. */
export function noticeSnapshots(read: () => KitchenQueueState): () => NoticeSnapshot {
  let shape = shapeOf(EMPTY);
  let last = EMPTY;
  return () => {
    const state = read();
    const now = shapeOf(state);
    if (now !== shape) {
      shape = now;
      last = { entries: state.entries, waiting: state.waiting };
    }
    return last;
  };
}
