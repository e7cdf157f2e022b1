// Booking branches with their own number lines, and the branch-wise report.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { isBranchCode } from './freight';
import { addBranch, branchReport, listBranches, updateBranch } from './api';

const failText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));
/** Capitals, letters and digits only, at most six. */
export const branchCodeTyped = (text: string): string => text.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 6);

export function BranchesPanel() {
  const [name, setName] = useState('');
  const [code, setCode] = useState('');
  const [address, setAddress] = useState('');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState(istDay());
  const [error, setError] = useState<string | null>(null);
  const [tick, setTick] = useState(0);
  const branches = useLoad(() => listBranches(), [tick]);
  const report = useLoad(() => branchReport({ from, to }), [tick, from, to]);
  const again = () => setTick((t) => t + 1);
  const act = (p: Promise<unknown>) => p.then(() => { setError(null); again(); }, (e: unknown) => { setError(failText(e)); again(); });

  return (
    <section className="card lr-panel" style={{ padding: '14px 18px' }} aria-label={translate('Branches')}>
      <h3 style={{ margin: '0 0 4px' }}>{translate('Branches')}</h3>
      <div className="muted">{translate('Each branch numbers its own lorry receipts with its code, like LR-SUR/26-27/00001. Pick the booking branch on the LR; it cannot be changed after the LR is numbered.')}</div>
      {branches.data && branches.data.length === 0 && <div className="muted" style={{ marginTop: 8 }}>{translate('No branches yet. Without a branch, LRs are numbered LR/26-27/00001 for the whole firm.')}</div>}
      <ul style={{ listStyle: 'none', padding: 0 }}>
        {(branches.data ?? []).map((b) => (
          <li key={b.id} className="between" style={{ gap: 10, padding: '4px 0' }}>
            <span>{[b.name, b.code, b.address].filter(Boolean).join(' · ')}</span>
            <label className="row" style={{ gap: 6 }}>
              <input type="checkbox" checked={b.isActive} aria-label={translateWith('{0} in use', b.name)} onChange={(e) => void act(updateBranch(b.id, e.target.checked))} />
              {translate('In use')}
            </label>
          </li>
        ))}
      </ul>
      <div className="lr-filters">
        <label className="lr-field"><span className="lr-label">{translate('Branch name')}</span>
          <input maxLength={80} value={name} placeholder={translate('e.g. Surat')} onChange={(e) => setName(e.target.value)} /></label>
        <label className="lr-field"><span className="lr-label">{translate('Branch code')}</span>
          <input maxLength={6} value={code} placeholder={translate('e.g. SUR')} onChange={(e) => setCode(branchCodeTyped(e.target.value))} />
          {code && !isBranchCode(code) && <span className="error lr-fault">{translate('2 to 6 capital letters or digits')}</span>}</label>
        <label className="lr-field"><span className="lr-label">{translate('Address')}</span>
          <input maxLength={200} value={address} onChange={(e) => setAddress(e.target.value)} /></label>
        <button type="button" className="btn primary" disabled={!name.trim() || !isBranchCode(code)} onClick={() => {
          void act(addBranch({ name: name.trim(), code, ...(address.trim() ? { address: address.trim() } : {}) }).then(() => { setName(''); setCode(''); setAddress(''); }));
        }}>{translate('Add branch')}</button>
      </div>
      {error && <div className="error" role="alert">{error}</div>}

      <h4 style={{ margin: '14px 0 6px' }}>{translate('Branch-wise report')}</h4>
      <div className="lr-filters">
        <label className="lr-field"><span className="lr-label">{translate('From')}</span><input type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
          {!from && <span className="muted lr-hint">{translate('From the start of the financial year')}</span>}</label>
        <label className="lr-field"><span className="lr-label">{translate('To')}</span><input type="date" value={to} onChange={(e) => setTo(e.target.value)} /></label>
      </div>
      {report.data && report.data.length === 0 && <div className="muted">{translate('No lorry receipts in these dates.')}</div>}
      {report.data && report.data.length > 0 && (
        <div className="lr-table-wrap">
          <table className="table lr-table" style={{ width: '100%' }}>
            <thead><tr><th>{translate('Branch')}</th><th className="num">{translate('LRs booked')}</th><th className="num">{translate('Freight booked')}</th>
              <th className="num">{translate('LRs to deliver')}</th><th className="num">{translate('Delivered')}</th><th className="num">{translate('To-pay still to collect')}</th></tr></thead>
            <tbody>
              {report.data.map((r) => (
                <tr key={r.branchId ?? '-'}>
                  <td>{r.name ?? translate('No branch')}{r.code && <span className="lr-sub">{r.code}</span>}</td>
                  <td className="num">{r.bookedCount}</td><td className="num">{formatMoney(r.bookedPaise)}</td>
                  <td className="num">{r.deliverCount} · {formatMoney(r.deliverPaise)}</td><td className="num">{r.deliveredCount}</td>
                  <td className="num">{formatMoney(r.toPayPaise)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
