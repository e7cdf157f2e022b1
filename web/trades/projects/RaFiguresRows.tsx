// The figure rows of an RA bill, as the cloud worked them out: the bill, then what the client keeps back.
import { translate, translateWith } from '../../i18n/translate';
import { percentText } from '../../shell/format';
import { FigureRow, money, type RaFigures } from './parts';

export function RaFiguresRows({ f, taxPaise, retentionBps, withGst = true }: { f: RaFigures; taxPaise?: number | null; retentionBps?: number | null; withGst?: boolean }) {
  const less = (paise: number | undefined) => `− ${money(paise ?? 0)}`;
  return (
    <div className="ra-figures">
      {withGst && <FigureRow label={translate('Work done (before GST)')} value={money(f.workDonePaise)} figure="work-done" />}
      {withGst && <FigureRow label={translate('GST')} value={money(taxPaise ?? f.grossPaise - f.workDonePaise)} figure="gst" />}
      <FigureRow label={translate('Bill total')} value={money(f.grossPaise)} figure="bill-total" />
      {(f.creditedPaise ?? 0) > 0 && <FigureRow label={translate('Less credit notes')} value={less(f.creditedPaise)} />}
      {f.retentionPaise > 0 && <FigureRow label={translateWith('Less retention {0} (held, due later)', percentText(retentionBps ?? 0))} value={less(f.retentionPaise)} figure="retention" />}
      {f.advanceRecoveredPaise > 0 && <FigureRow label={translate('Less mobilisation advance recovered')} value={less(f.advanceRecoveredPaise)} figure="advance" />}
      {f.liquidatedDamagesPaise > 0 && <FigureRow label={translate('Less liquidated damages (delay)')} value={less(f.liquidatedDamagesPaise)} />}
      {f.labourCessPaise > 0 && <FigureRow label={translate('Less labour welfare cess (kept by the client)')} value={less(f.labourCessPaise)} />}
      {f.gstTdsPaise > 0 && <FigureRow label={translate('Less GST-TDS (kept by the client)')} value={less(f.gstTdsPaise)} />}
      <FigureRow label={translate('Net payable on this bill')} value={money(f.netPayablePaise)} strong figure="net" />
    </div>
  );
}
