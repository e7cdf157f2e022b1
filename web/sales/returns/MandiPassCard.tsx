// A grain-market note's credit passed on to the farmers whose produce was sold: each farmer's sale
// value, commission and market fee come down, and what he bears comes off his next patti.
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useDocActions } from '../kit';

export type MandiFarmer = {
  contactId: string; name?: string | null; village?: string | null; producePaise?: number | null; commissionPaise?: number | null;
  marketFeePaise?: number | null; amountPaise?: number | null; passed?: boolean; pattiNumber?: string | null; inPatti?: boolean;
};
export type MandiPassState = { eligible?: boolean; reason?: string | null; farmers?: MandiFarmer[] };

/** What the state column says of a farmer, or nothing while his share waits to be passed. */
export function farmerPassText(f: MandiFarmer): string | null {
  if (f.passed) return f.pattiNumber ? translateWith('Recovered in {0}', f.pattiNumber) : translate('Passed on: comes off his next patti');
  if (f.inPatti) return translate('His lot is already in a patti, so this waits for his next patti');
  return null;
}

export function MandiPassCard({ noteId, onSignedOut }: { noteId: string; onSignedOut: () => void }) {
  const state = useLoad<MandiPassState>(() => tradeCalls.getMandiCreditNotePass(noteId) as Promise<MandiPassState>, [noteId], onSignedOut);
  const acts = useDocActions<'pass'>(state.reload);
  const s = state.data;
  if (!s) return state.loading ? <SkeletonRows count={2} /> : null;
  const farmers = Array.isArray(s.farmers) ? s.farmers : [];
  if (!s.eligible && farmers.length === 0) return s.reason ? <p className="muted" data-testid="mandi-pass-reason">{translate(s.reason)}</p> : null;
  const money = (p?: number | null) => formatMoney(p ?? 0);
  return (
    <section className="card" aria-label={translate('Pass the credit to the farmers')} style={{ padding: '14px 18px', borderRadius: 14, marginTop: 12 }}>
      <h3 style={{ marginTop: 0 }}>{translate('Pass the credit to the farmers')}</h3>
      <p>{translate('The buyer\'s credit also falls on the farmer: his sale value, his commission and his market fee come down. Pass it on and it comes off his next patti as an other deduction. A patti already made is not changed.')}</p>
      <div className="doc-paper-scroll">
        <table className="table" style={{ width: '100%' }}>
          <thead><tr>
            <th>{translate('Farmer')}</th><th className="num">{translate('Produce credited')}</th><th className="num">{translate('Commission')}</th>
            <th className="num">{translate('Market fee')}</th><th className="num">{translate('Farmer bears')}</th><th />
          </tr></thead>
          <tbody>
            {farmers.map((f) => (
              <tr key={f.contactId} data-testid="mandi-farmer">
                <td>{[f.name, f.village].filter(Boolean).join(' · ')}</td>
                <td className="num">{money(f.producePaise)}</td>
                <td className="num">{money(f.commissionPaise)}</td>
                <td className="num">{money(f.marketFeePaise)}</td>
                <td className="num" style={{ fontWeight: 700 }}>{money(f.amountPaise)}</td>
                <td>{farmerPassText(f)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {s.eligible && farmers.some((f) => !f.passed) && (
        <button type="button" className="btn primary" disabled={acts.busy} style={{ marginTop: 8 }}
          onClick={() => void acts.run(() => tradeCalls.passMandiCreditNote(noteId, {}))}>
          {acts.busy ? translate('Passing on…') : translate('Pass to the patti')}</button>
      )}
      {acts.error && <div className="notice danger" role="alert">{acts.error}</div>}
    </section>
  );
}
