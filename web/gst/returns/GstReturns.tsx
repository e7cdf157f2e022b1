// The GST returns desk: the tax position of a period, the filing calendar of GSTR-1 and GSTR-3B
// with due dates, late fees and statuses, and the card that checks, exports and reconciles a
// period before its returns are prepared. Returns are drafted by the cloud and filed by the shop
// on the portal; the ARN typed back here keeps a true record. Online only.
import { useCallback, useMemo, useState } from 'react';
import { listGstFilings } from '../../cloud/endpoints/gstReturns';
import { rateScheduleAccess } from '../../cloud/endpoints/lookups';
import { translate, translateWith } from '../../i18n/translate';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { FilingCalendar } from './FilingCalendar';
import { PreparePeriod } from './PreparePeriod';
import { calendarRows, filingFrequencyOf, filingPeriodOf, isOverdue, periodChoices } from './rules';
import { TaxPosition } from './TaxPosition';
import './returns.css';

export type GstReturnsProps = {
  go?: (r: Route) => void;
  onSignedOut?: () => void;
  business?: DeskBusiness | null;
  now?: () => number;
};

const textField = (b: DeskBusiness | null | undefined, f: string): string | null => {
  const v = b?.[f];
  return typeof v === 'string' && v.trim() ? v.trim() : null;
};

export function GstReturns({ go, onSignedOut, business, now = Date.now }: GstReturnsProps) {
  const at = now();
  const frequency = filingFrequencyOf(business);
  const filingPeriod = filingPeriodOf(at, frequency);
  const gstin = textField(business, 'gstin');
  const stateCode = textField(business, 'stateCode') ?? (gstin ? gstin.slice(0, 2) : null);
  const [period, setPeriod] = useState(filingPeriod);

  const filings = useLoad(listGstFilings, [], onSignedOut);
  const access = useLoad(rateScheduleAccess, []);
  const rows = useMemo(() => calendarRows(filingPeriod, filings.data ?? []), [filingPeriod, filings.data]);
  const overdueCount = rows.filter((r) => isOverdue(r, stateCode, at)).length;
  const choices = useMemo(() => periodChoices(rows, at, frequency), [rows, at, frequency]);
  const open = useCallback((name: string) => go?.({ name }), [go]);
  const threeB = (filings.data ?? []).find((f) => f.returnType === 'GSTR3B' && f.period === period) ?? null;

  return (
    <div className="desk gst-returns">
      <div className="between gst-returns-head">
        <div style={{ minWidth: 0 }}>
          <h1 style={{ margin: 0 }}>{translate('GST Returns')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>
            {translateWith('{0}Returns are drafted here and filed by you on the GST portal.',
              gstin ? `${translate('GSTIN')} ${gstin} · ` : translate('No GSTIN on this business · '))}
          </div>
        </div>
        <div className="row gst-returns-links">
          {access.data?.admin === true && (
            <button type="button" className="btn" onClick={() => open('gstAdmin')}>{translate('GST rate admin')}</button>
          )}
          <button type="button" className="btn" onClick={() => open('gstCompliance')}>{translate('GST due dates & filing')}</button>
          <button type="button" className="btn" onClick={() => open('caSuggestions')}>{translate('CA suggestions')}</button>
        </div>
      </div>

      <TaxPosition period={period} threeB={threeB} overdueCount={overdueCount} onSignedOut={onSignedOut} />

      <FilingCalendar rows={rows} filings={filings} filingPeriod={filingPeriod} stateCode={stateCode} now={at} />

      <PreparePeriod period={period} choices={choices} onPeriod={setPeriod} gstin={gstin} onSignedOut={onSignedOut} />

      <p className="muted gst-returns-foot">
        {translate('Check the period, download the GSTR-1 file and upload it on the portal, then paste the ARN back so this stays a true record of what was filed. With a GSP key, GSTR-1 can be filed from GST due dates & filing, where GSTR-9, IMS and reverse charge also live.')}
      </p>
    </div>
  );
}
