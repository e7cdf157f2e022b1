// A lot's tag: its QR code (the lot link the arrivals screen reads back) with the lot's number,
// farmer, produce and weight, drawn as SVG cells so nothing but the page's own code draws it.
import { useMemo, useRef } from 'react';
import qrcode from 'qrcode-generator';
import { translate, translateWith } from '../../i18n/translate';
import { printElement } from '../../print/printWindow';
import { lotTagLink } from './lotRules';
import { joinDot, qty } from './parts';
import type { MandiLot } from './types';

/** The dark cells of a QR code for the text, as a square matrix. */
export function qrCells(text: string): boolean[][] {
  const q = qrcode(0, 'M');
  q.addData(text);
  q.make();
  const n = q.getModuleCount();
  return Array.from({ length: n }, (_, r) => Array.from({ length: n }, (_, c) => q.isDark(r, c)));
}

export function QrCode({ text, size = 132 }: { text: string; size?: number }) {
  const cells = useMemo(() => qrCells(text), [text]);
  const n = cells.length + 8;
  const path = cells.flatMap((row, r) => row.map((dark, c) => (dark ? `M${c + 4} ${r + 4}h1v1h-1z` : ''))).join('');
  return (
    <svg className="lot-qr" width={size} height={size} viewBox={`0 0 ${n} ${n}`} role="img" aria-label={text} shapeRendering="crispEdges">
      <rect width={n} height={n} fill="#fff" /><path d={path} fill="#000" />
    </svg>
  );
}

export function LotTag({ lot }: { lot: MandiLot }) {
  const ref = useRef<HTMLDivElement>(null);
  return (
    <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
      <div className="between" style={{ marginBottom: 8 }}>
        <div style={{ fontWeight: 600 }}>{translate('Lot tag')}</div>
        <button type="button" className="btn" onClick={() => printElement(ref.current)}>{translate('Print tag')}</button>
      </div>
      <div ref={ref} className="lot-tag row" style={{ gap: 14, alignItems: 'center' }}>
        <QrCode text={lotTagLink(lot.id)} />
        <div style={{ fontSize: 13, lineHeight: 1.5 }}>
          <div style={{ fontSize: 18, fontWeight: 700 }}>{translateWith('Lot {0}', lot.lotNo)}</div>
          <div>{joinDot([lot.arrivalDate, lot.farmerName, lot.farmerVillage])}</div>
          <div>{joinDot([lot.produce, translateWith('{0} bags', lot.bags), qty(lot.netQty, lot.unit)])}</div>
        </div>
      </div>
    </div>
  );
}
