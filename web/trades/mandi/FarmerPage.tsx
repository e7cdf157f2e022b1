// A farmer as the mandi desk knows him: what he is owed, his lots waiting for a patti and the way to make it.
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { Head, PATTIS, joinDot, type DeskProps } from './parts';
import type { MandiFarmer } from './types';

export function FarmerPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getMandiFarmer(id)) as MandiFarmer, [id], onSignedOut);
  return (
    <div className="mandi-desk">
      <OfflineNotice what={translate(PATTIS)} />
      <Loaded load={load}>{(f) => (
        <>
          <Head title={f.name} sub={joinDot([f.village, f.phone])}
            right={<>
              <button type="button" className="btn" onClick={() => go({ name: 'mandi', tab: 'pattis' })}>{translate('All pattis')}</button>
              <button type="button" className="btn primary" onClick={() => go({ name: 'mandi', farmerId: id, mode: 'patti' })}>{translate('+ Make a patti')}</button>
            </>} />
          <div className="card" style={{ padding: '14px 16px', borderRadius: 14 }}>
            <div className="farmer-balance" style={{ fontWeight: 600 }} data-balance={f.balancePaise ?? 0}>
              {typeof f.balancePaise === 'number' && (f.balancePaise >= 0
                ? translateWith('You owe him {0}', formatMoney(f.balancePaise)) : translateWith('He owes you {0}', formatMoney(-f.balancePaise)))}</div>
            <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>
              {translateWith('{0} of advances is left to recover', formatMoney(f.advanceLeftPaise ?? 0))} · {translateWith('{0} lots waiting for a patti', f.lotsToSettle?.length ?? 0)}</div>
          </div>
        </>
      )}</Loaded>
    </div>
  );
}
