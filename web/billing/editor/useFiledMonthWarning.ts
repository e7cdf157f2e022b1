// A bill dated in an earlier month: the cloud says whether that month's GST return is filed. The
// answer belongs to the day it was asked for, and a failed ask says nothing.
import { useEffect, useState } from 'react';
import { invoiceDateCheck } from '../../cloud/endpoints/invoices';
import { translate } from '../../i18n/translate';
import { FILED_MONTH_TEXT, needsFiledMonthCheck } from '../warnings';

export function useFiledMonthWarning(billDate: string, online: boolean, ask: (day: string) => Promise<unknown> = invoiceDateCheck): string | null {
  const [answer, setAnswer] = useState<{ day: string; warn: boolean } | null>(null);
  useEffect(() => {
    if (!online || !needsFiledMonthCheck(billDate)) return;
    let live = true;
    ask(billDate).then((r) => { if (live) setAnswer({ day: billDate, warn: Boolean((r as { warning?: unknown } | null)?.warning) }); }, () => undefined);
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [billDate, online]);
  return online && answer?.day === billDate && answer.warn ? translate(FILED_MONTH_TEXT) : null;
}
