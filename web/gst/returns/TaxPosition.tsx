// The tax position of the chosen period: what is payable, the output tax, the input credit and
// how many returns are late, with the notes that say where each figure comes from.
import { getGstPayable, type GstFiling } from '../../cloud/endpoints/gstReturns';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, isoDateText } from '../../shell/format';
import { gstPeriodLabel } from '../../shell/kit/period';
import { useLoad } from '../../shell/state/useLoad';
import { turnoverWarningText } from '../notices';
import { dashboardRange } from './rules';

const known = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function TaxPosition({ period, threeB, overdueCount, onSignedOut }: {
  period: string; threeB: GstFiling | null; overdueCount: number; onSignedOut?: () => void;
}) {
  const position = useLoad(async () => {
    const range = dashboardRange(period);
    return range ? getGstPayable(range.from, range.to) : null;
  }, [period], onSignedOut);
  const g = position.data;
  const output = known(g?.outputTaxPaise) ? g.outputTaxPaise : known(threeB?.outputTaxPaise) ? threeB.outputTaxPaise : null;
  const itcFromReport = known(g?.eligibleItcPaise);
  const itc = itcFromReport ? g!.eligibleItcPaise! : known(threeB?.eligibleItcPaise) ? threeB!.eligibleItcPaise! : null;
  const carried = known(g?.itcCarryForwardPaise) && g!.itcCarryForwardPaise! > 0 ? g!.itcCarryForwardPaise! : null;
  const brought = known(g?.itcBroughtForwardPaise) && g!.itcBroughtForwardPaise! > 0 ? g!.itcBroughtForwardPaise! : null;
  const payableNote = carried !== null
    ? translateWith('Credit carried to next month {0}', formatMoney(carried))
    : g?.returnLabel ? translateWith('● {0} due {1}', translate(g.returnLabel), g.dueDate ? isoDateText(g.dueDate) : '—') : '';
  const itcNote = brought !== null
    ? translateWith('Brought forward from earlier months {0}', formatMoney(brought))
    : itcFromReport ? translate('eligible per your purchase bills, subject to your CA') : translate('eligible, from the prepared GSTR-3B');

  return (
    <section aria-label={translate('Tax position')}>
      {position.error && !g && <div className="error" role="alert">{position.error}</div>}
      <div className="kpis gst-kpis">
        <Figure label={translate('Net GST Payable')} value={known(g?.currentPaise) ? formatMoney(g!.currentPaise!) : '—'} note={payableNote} test="gst-net-payable" />
        <Figure label={translate('Output Tax')} value={output !== null ? formatMoney(output) : '—'}
          note={translateWith('on {0} sales', gstPeriodLabel(period))} test="gst-output-tax" />
        <Figure label={translate('Input Tax Credit')} value={itc !== null ? formatMoney(itc) : '—'} note={itcNote} test="gst-input-credit" />
        <Figure label={translate('Returns Overdue')} value={String(overdueCount)} note={translate('past their due date, not yet filed')}
          tone={overdueCount > 0 ? 'bad' : undefined} test="gst-overdue-count" />
      </div>
      <p className="muted gst-note">{translate("Input credit shown is what your bills allow, subject to your CA's check.")}</p>
      {known(g?.itcBlockedPaise) && g!.itcBlockedPaise! > 0 && (
        <p className="muted gst-note">
          {translate('Credit not claimed (law, your choice or your 5% scheme)')}{': '}<b>{formatMoney(g!.itcBlockedPaise!)}</b>
        </p>
      )}
      {(g?.turnoverWarnings ?? []).map((w, i) => (
        <div key={`${w.code}-${i}`} className="notice gst-note" role="note">{turnoverWarningText(w, translate, translateWith)}</div>
      ))}
    </section>
  );
}

function Figure({ label, value, note, tone, test }: { label: string; value: string; note: string; tone?: 'bad'; test: string }) {
  return (
    <div className="card kpi" data-testid={test}>
      <div className="kpi-label">{label}</div>
      <div className={`kpi-value${tone === 'bad' ? ' down' : ''}`} data-testid={`${test}-value`}>{value}</div>
      {note && <div className="kpi-note">{note}</div>}
    </div>
  );
}
