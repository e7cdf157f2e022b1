// "2 · GSTR-2B and input tax credit": the period's 2B status, the import of the portal's file, and
// the match of the 2B against the purchase bills in four groups.
import { useState, type ChangeEvent } from 'react';
import { get2bStatus, getItcMatch, import2b, type ItcMatch, type ItcMatchGroup } from '../../cloud/endpoints/gstReturns';
import { newIdempotencyKey } from '../../cloud/ids';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney, isoDateText } from '../../shell/format';
import { gstPeriodLabel } from '../../shell/kit/period';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { prepare2bImport } from './import2b';

type GroupName = 'matched' | 'mismatched' | 'missingIn2b' | 'missingInBooks';
export const MATCH_GROUPS: ReadonlyArray<{ name: GroupName; label: string; tone: string; open: boolean }> = [
  { name: 'matched', label: 'Matched', tone: 'paid', open: false },
  { name: 'mismatched', label: 'Amount differs', tone: 'partial', open: true },
  { name: 'missingIn2b', label: 'Not in 2B — supplier has not filed', tone: 'overdue', open: true },
  { name: 'missingInBooks', label: 'In 2B, not in your books', tone: 'draft', open: true },
];

/** The refusal's own words: the reading and JSON texts as they are, the cloud's message as it sent it. */
function failureLine(e: unknown): string {
  return e instanceof Error && e.message ? e.message : translate('That did not work');
}

export function TwoBSection({ period, shopGstin, onSignedOut }: { period: string; shopGstin: string | null; onSignedOut?: () => void }) {
  const status = useLoad(() => get2bStatus(period), [period], onSignedOut);
  const imported = status.data?.imported === true;
  const [notice, setNotice] = useState<string | null>(null);
  const action = useAction({ describe: failureLine });

  const pick = async (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0] ?? null;
    e.target.value = '';  // the same file picked again is a new pick
    if (!file) return;
    setNotice(null);
    const done = await action.run(async () => {
      const prepared = await prepare2bImport(file, { period, shopGstin });
      if (!prepared) return;
      if ('error' in prepared) throw new Error(prepared.error);
      const { request } = prepared;
      const reply = await import2b(request.period, request.invoices, request.sourceLabel, newIdempotencyKey());
      setNotice(reply.alreadyImported
        ? translate('This exact file was already imported — nothing changed.')
        : translateWith('Imported {0} supplier invoices, {1} ITC{2}.', reply.invoiceCount ?? 0, formatMoney(reply.totalItcPaise ?? 0),
          reply.replacedPrevious ? translate(' (replacing the earlier 2B for this period)') : ''));
    });
    if (done) status.reload();
  };

  const t = status.data?.totals;
  const buttonText = action.busy ? translate('Importing…') : imported ? translate('Import a newer 2B file') : translate('Import GSTR-2B (JSON from the portal)');
  return (
    <section className="gst-step" aria-label={translate('2 · GSTR-2B and input tax credit')}>
      <h3 className="gst-step-title">{translate('2 · GSTR-2B and input tax credit')}</h3>
      {!status.data && status.error && <ErrorCard error={status.cause} onRetry={status.reload} />}
      {status.data && (
        <p className="muted gst-note" data-testid="gst-2b-status">
          {imported
            ? translateWith('2B imported {0} · {1} invoices · {2} ITC on the portal', status.data.importedAt ? dateText(status.data.importedAt) : '',
              t?.invoiceCount ?? '—', typeof t?.itcPaise === 'number' ? formatMoney(t.itcPaise) : '—')
            : translateWith('No GSTR-2B imported for {0} yet.', gstPeriodLabel(period))}
        </p>
      )}
      <div className="choose-file gst-2b-pick">
        <input id={`gst-2b-file-${period}`} type="file" accept=".json,application/json" disabled={action.busy} onChange={pick}
          aria-label={translate('Import GSTR-2B (JSON from the portal)')} data-testid="gst-2b-file" />
        <label htmlFor={`gst-2b-file-${period}`} className={`btn${action.busy ? ' is-disabled' : ''}`}>{buttonText}</label>
      </div>
      {notice && <div className="notice" role="status" data-testid="gst-2b-notice">{notice}</div>}
      {action.error && <div className="error" role="alert" data-testid="gst-2b-error">{action.error}</div>}
      {imported && <MatchView key={status.data?.importedAt ?? ''} period={period} onSignedOut={onSignedOut} />}
    </section>
  );
}

function MatchView({ period, onSignedOut }: { period: string; onSignedOut?: () => void }) {
  const match = useLoad(() => getItcMatch(period), [period], onSignedOut);
  if (!match.data) return match.error ? <ErrorCard error={match.cause} onRetry={match.reload} /> : <SkeletonRows count={3} />;
  const m: ItcMatch = match.data;
  return (
    <div className="gst-match" data-testid="gst-itc-match">
      <p className="gst-note">
        {translateWith('Your purchase bills claim {0} ITC; the portal shows {1}.', formatMoney(m.totals?.ledgerItcPaise ?? 0), formatMoney(m.totals?.portalItcPaise ?? 0))}
      </p>
      {MATCH_GROUPS.map((g) => {
        const group: ItcMatchGroup | undefined = m[g.name];
        const count = group?.count ?? group?.rows?.length ?? 0;
        if (count <= 0) return null;
        return (
          <details key={g.name} open={g.open} className="gst-match-group" data-testid={`gst-match-${g.name}`}>
            <summary><span className={`pill ${g.tone}`}>{count} · {translate(g.label)}</span></summary>
            <ul className="gst-match-rows">
              {(group?.rows ?? []).map((r, i) => (
                <li key={`${r.purchaseBillId ?? ''}-${r.billNumber ?? ''}-${i}`} data-testid="gst-match-row">
                  <span className="gst-match-who">
                    {r.supplierName || r.supplierGstin || '—'}{' · '}{r.billNumber || '—'}{' · '}{r.billDate ? isoDateText(r.billDate) : '—'}
                  </span>
                  <span className="gst-match-sums">
                    <span>{translateWith('books {0}', formatMoney(r.bookItcPaise ?? 0))}</span>
                    <span>{translateWith('portal {0}', formatMoney(r.portalItcPaise ?? 0))}</span>
                    <span className={(r.deltaPaise ?? 0) === 0 ? 'muted' : 'down'}>{formatMoney(r.deltaPaise ?? 0)}</span>
                  </span>
                </li>
              ))}
            </ul>
          </details>
        );
      })}
    </div>
  );
}
