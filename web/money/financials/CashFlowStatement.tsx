// The cash flow of a chosen period: money actually in and out, section by section.
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { exportAccountingReport, getCashFlow, type ExportFormat } from './api';
import { downloadFailureText } from './exportText';
import { Amount, FigureRow } from './parts';
import { useFinancialsPeriod } from '../period';

const EXPORTS: ReadonlyArray<[ExportFormat, string]> = [['csv', 'CSV'], ['xlsx', 'Excel'], ['pdf', 'PDF']];

export function CashFlowStatement({ onSignedOut }: { onSignedOut?: () => void }) {
  const period = useFinancialsPeriod();
  const load = useLoad(() => getCashFlow(period.range), [period.key], onSignedOut);
  const files = useAction({ describe: downloadFailureText });
  const cf = load.data;
  return (
    <div className="card fin-card" data-testid="fin-cf">
      <div className="fin-card-head fin-cf-head">
        <div>
          <h2>{translate('Cash flow')}</h2>
          <span className="muted">
            {cf ? translateWith('{0} to {1} · money actually in and out', dateText(cf.from), dateText(cf.to)) : translate('Money actually in and out')}
          </span>
        </div>
        <div className="row fin-tools">
          {period.picker}
          {EXPORTS.map(([format, label]) => (
            <button key={format} type="button" className="btn" disabled={files.busy}
              onClick={() => void files.run(() => exportAccountingReport('cash-flow', format, period.range))}>{translate(label)}</button>
          ))}
        </div>
      </div>
      {files.error && <div className="error" role="alert">{files.error}</div>}
      {load.slow && <SlowBanner />}
      {!cf && load.error && <ErrorCard error={load.cause} onRetry={load.reload} />}
      {!cf && !load.error && <SkeletonRows count={6} />}
      {cf && (
        <div className="fin-cf-rows">
          <FigureRow label={translate('Cash and bank at the start')} strong testId="fin-cf-opening"><Amount paise={cf.openingCashPaise} warnNegative /></FigureRow>
          {cf.sections.map((s) => (
            <section key={s.key} className="fin-section" data-testid={`fin-cf-${s.key}`}>
              <h3 className="fin-section-title">{translate(s.label)}</h3>
              {s.lines.map((l) => (
                <FigureRow key={l.key} label={translate(l.label)}><Amount paise={l.amountPaise} warnNegative /></FigureRow>
              ))}
              <FigureRow label={translateWith('Net from {0}', translate(s.label).toLowerCase())} strong><Amount paise={s.totalPaise} warnNegative /></FigureRow>
            </section>
          ))}
          <FigureRow label={translate('Net change in cash')} strong testId="fin-cf-net"><Amount paise={cf.netChangePaise} warnNegative /></FigureRow>
          <FigureRow label={translate('Cash and bank at the end')} strong testId="fin-cf-closing"><Amount paise={cf.closingCashPaise} warnNegative /></FigureRow>
          {!cf.tiesOut && (
            <div className="error fin-note" role="alert">
              {translateWith('This does not add up — a difference of {0}. Do not rely on it until it is found.', formatMoney(cf.differencePaise))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}
