// "Prepare a period": the period chosen for the whole desk, the GSTR-1 pre-check with its file for
// the portal, and the GSTR-2B import with its input-credit match.
import { downloadGstr1Json, getClosePeriodPreview, getGstr1Draft, getPeriodTaxSummary } from '../../cloud/endpoints/gstReturns';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Card } from '../../shell/kit/Card';
import { gstPeriodLabel } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { TwoBSection } from '../twob/TwoBSection';
import { precheckRange, rowsWithoutGstin } from './rules';

export function PreparePeriod({ period, choices, onPeriod, gstin, onSignedOut }: {
  period: string; choices: string[]; onPeriod: (p: string) => void; gstin: string | null; onSignedOut?: () => void;
}) {
  return (
    <Card title={translate('Prepare a period')}>
      <div className="muted" style={{ fontSize: 12.5, marginTop: -6 }}>{translate('Check, export, reconcile — before you prepare the returns above.')}</div>
      <div className="row gst-prepare-head">
        <label className="field gst-period-field">
          <span className="field-label">{translate('Return period')}</span>
          <select value={period} onChange={(e) => onPeriod(e.target.value)} data-testid="gst-period-select">
            {choices.map((c) => <option key={c} value={c}>{gstPeriodLabel(c)}</option>)}
          </select>
        </label>
      </div>
      <PreCheck key={period} period={period} gstin={gstin} onSignedOut={onSignedOut} />
      <TwoBSection key={`2b-${period}`} period={period} shopGstin={gstin} onSignedOut={onSignedOut} />
    </Card>
  );
}

function PreCheck({ period, gstin, onSignedOut }: { period: string; gstin: string | null; onSignedOut?: () => void }) {
  const check = useLoad(async () => {
    const range = precheckRange(period);
    if (!range) return null;
    const [preview, draft, tax] = await Promise.all([
      getClosePeriodPreview(range.from, range.to), getGstr1Draft(range.from, range.to), getPeriodTaxSummary(range.from, range.to),
    ]);
    return { preview, draft, tax };
  }, [period], onSignedOut);
  const exporting = useAction();
  const c = check.data;
  const ready = c?.preview.exportReady === true;
  const noGstin = rowsWithoutGstin(c?.draft.b2b);
  const title = !gstin ? translate('Add the GSTIN in Settings first') : !ready ? translate('Clear the blockers first') : undefined;
  const money = (v: number | undefined) => formatMoney(v ?? 0);
  return (
    <section className="gst-step" aria-label={translate('1 · GSTR-1 pre-check')}>
      <h3 className="gst-step-title">{translate('1 · GSTR-1 pre-check')}</h3>
      {!c && check.error && <ErrorCard error={check.cause} onRetry={check.reload} />}
      {!c && !check.error && <SkeletonRows count={2} />}
      {c && (
        <>
          <div className="gst-figures">
            <Fig label={translate('Invoices')} value={String(c.preview.rowCounts?.b2b ?? 0)} />
            <Fig label={translate('Credit notes')} value={String(c.preview.rowCounts?.creditNotes ?? 0)} />
            <Fig label={translate('Net tax')} value={money(c.tax.netTaxPaise)} />
            <Fig wide label={translate('CGST · SGST/UTGST · IGST')}
              value={[money(c.tax.cgstPaise), money((c.tax.sgstPaise ?? 0) + (c.tax.utgstPaise ?? 0)), money(c.tax.igstPaise)].join(' · ')} />
          </div>
          {((c.preview.blockers?.length ?? 0) > 0 || (c.preview.warnings?.length ?? 0) > 0) && (
            <ul className="gst-checks">
              {(c.preview.blockers ?? []).map((b, i) => <li key={`b${i}`} className="down">{b}</li>)}
              {(c.preview.warnings ?? []).map((w, i) => <li key={`w${i}`}>{w}</li>)}
            </ul>
          )}
          {noGstin > 0 && (
            <p className="muted gst-note">
              {translateWith('{0} invoice{1} no buyer GSTIN and will be reported as B2C, not B2B.', noGstin, noGstin === 1 ? translate(' has') : translate('s have'))}
            </p>
          )}
        </>
      )}
      <div className="row gst-export">
        <button type="button" className="btn" disabled={!ready || !gstin || exporting.busy} title={title}
          onClick={() => exporting.run(() => downloadGstr1Json(period, gstin))}>
          {exporting.busy ? translate('Building…') : translate('Download GSTR-1 JSON for the portal')}
        </button>
        <span className="muted" style={{ fontSize: 12 }}>{translate('Draft for your CA to check before filing.')}</span>
      </div>
      {exporting.error && <div className="error" role="alert">{exporting.error}</div>}
    </section>
  );
}

function Fig({ label, value, wide }: { label: string; value: string; wide?: boolean }) {
  return (
    <div className={wide ? 'gst-figure wide' : 'gst-figure'}>
      <div className="kpi-label">{label}</div>
      <div className="gst-figure-value">{value}</div>
    </div>
  );
}
