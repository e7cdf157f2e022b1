// Open LRs per truck, added up against the e-way bill limit, with a sheet for the driver.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { saveFile } from '../../cloud/desktop';
import { truckSheetPdf, truckSheets } from './api';
import { EWAY_LIMIT_PAISE } from './lrRules';

const noSign = (paise: number) => formatMoney(paise).replace(/^₹\s?/, '');
const wholeRupeesInThrees = (paise: number) => Math.floor(paise / 100).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',');

export function TruckSheetsPanel() {
  const sheets = useLoad(() => truckSheets(), []);
  const [error, setError] = useState<string | null>(null);
  const save = async (vehicleNo: string) => {
    try {
      await saveFile(await truckSheetPdf(vehicleNo), `Truck-sheet-${vehicleNo}.pdf`);
      setError(null);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not make the file'));
    }
  };
  const data = sheets.data;
  return (
    <section className="card lr-panel" style={{ padding: '14px 18px' }} aria-label={translate('Truck sheets')}>
      <h3 style={{ margin: '0 0 4px' }}>{translate('Truck sheets')}</h3>
      <div className="muted">{translate('The open LRs on each truck, added up, with the e-way bill each consignment has. The goods on one truck are judged together against ₹50,000. A list for the driver; the consolidated e-way bill itself is raised on the portal.')}</div>
      {sheets.error && !data && <div className="error" role="alert">{sheets.error}</div>}
      {error && <div className="error" role="alert">{error}</div>}
      {data && data.trucks.length === 0 && <div className="muted" style={{ marginTop: 8 }}>{translate('No truck has an open LR with a vehicle number.')}</div>}
      {data?.trucks.map((t) => (
        <div key={t.vehicleNo} className="lr-truck" data-testid={`truck-${t.vehicleNo}`} style={{ borderTop: '1px solid var(--border, #e3e6ee)', padding: '8px 0' }}>
          <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
            <strong>{t.vehicleNo}</strong>
            <button type="button" className="btn" onClick={() => void save(t.vehicleNo)}>{translate('Save truck sheet (PDF)')}</button>
          </div>
          <div>
            {translateWith('{0} LR(s) · {1} packages · {2} kg · goods ₹{3}', t.count, t.packages, t.weightKg, noSign(t.valuePaise))}
            {t.valueUnknown > 0 && ` · ${translateWith('{0} with no value typed', t.valueUnknown)}`}
          </div>
          <div className="muted">{t.lrs.map((l) => (l.ewayBillNo ? `${l.number} (${l.ewayBillNo})` : l.number)).join(' · ')}</div>
          {t.stateRuleCheck.length > 0 && <div className="muted">{translateWith('Inside one state, not counted in the total above: {0}. Check the state rule.', t.stateRuleCheck.join(', '))}</div>}
          {t.warning && <div className="lr-warn">{translateWith('The goods on this truck are worth more than ₹{0} together. No e-way bill number yet on: {1}.', wholeRupeesInThrees(EWAY_LIMIT_PAISE), t.withoutEway.join(', '))}</div>}
        </div>
      ))}
      {data && data.noVehicle > 0 && <div className="muted">{translateWith('{0} open LR(s) have no vehicle number yet and are not on a truck.', data.noVehicle)}</div>}
    </section>
  );
}
