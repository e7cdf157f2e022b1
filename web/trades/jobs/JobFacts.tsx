// "The job" card: what was left and what is wrong, the trade's own rows, and the days. The device's
// lock code stays hidden until asked for.
import { warrantyText } from '../garage/GarageIntake';
import { useState, type ReactNode } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, groupIndian, istDay } from '../../shell/format';
import { EVENT_SLOTS, PROOF_STATES, RATE_BASES } from './formRules';
import type { JobLabels, JobOrder } from './jobRules';

const dash = (v: ReactNode) => (v === null || v === undefined || v === '' ? '—' : v);
const day = (iso: string | null | undefined) => (iso ? istDay(iso) : '');
const labelOf = (set: ReadonlyArray<{ value: string; label: string }>, v: string | null | undefined) =>
  translate(set.find((x) => x.value === v)?.label ?? (v ?? ''));

const FUEL: Readonly<Record<string, string>> = {
  EMPTY: markText('Empty'), QUARTER: markText('1/4 tank'), HALF: markText('1/2 tank'), THREE_QUARTER: markText('3/4 tank'), FULL: markText('Full tank'),
};

function LockCode({ code }: { code: string }) {
  const [shown, setShown] = useState(false);
  return (
    <span className="row" style={{ gap: 8, alignItems: 'center' }}>
      <span className="job-mask">{shown ? code : '••••'}</span>
      <button type="button" className="btn link" onClick={() => setShown(!shown)}>{translate(shown ? 'Hide' : 'Show')}</button>
    </span>
  );
}

export function JobFacts({ job: j, labels, trade }: { job: JobOrder; labels: JobLabels; trade: string | null }) {
  const rows: Array<[string, ReactNode]> = [
    [translate(labels.item), j.itemName], [translate(labels.serial), j.serialNo], [translate(labels.problem), j.problem],
    [translate(labels.accessories), j.accessories], [translate(labels.technician), j.technician],
  ];
  const warrantyStatus = j.repairWarrantyTill ? translate(j.repairUnderWarranty ? 'Under warranty' : 'Warranty over') : null;
  if (trade === 'automobile') {
    const next = [j.nextAfterKm ? translateWith('{0} km', groupIndian(String(j.nextAfterKm))) : '', j.nextAfterMonths ? translateWith('{0} months', j.nextAfterMonths) : '']
      .filter(Boolean).join(' · ');
    rows.push([translate('Labour warranty'), warrantyText(j.warrantyDays, j.warrantyKm, j.repairWarrantyTill) || null]);
    if (warrantyStatus) rows.push([translate('Warranty status'), warrantyStatus]);
    rows.push([translate('Next service after'), next]);
    rows.push([translate('Km reading'), j.kmReading != null ? translateWith('{0} km', groupIndian(String(j.kmReading))) : null]);
    rows.push([translate('Fuel in the tank'), j.fuelLevel ? translate(FUEL[j.fuelLevel] ?? j.fuelLevel) : null]);
    rows.push([translate('Insurance'), [j.insurerName, j.insuranceClaimNo ? translateWith('claim {0}', j.insuranceClaimNo) : ''].filter(Boolean).join(', ')]);
    rows.push([translate('Make / year'), [j.vehicleMake, j.vehicleYear].filter(Boolean).join(' · ')]);
    rows.push([translate('Policy no.'), j.policyNo], [translate('Surveyor'), j.surveyorName]);
  }
  if (trade === 'retail') {
    rows.push([translate('Lock code / pattern'), j.lockCode ? <LockCode code={j.lockCode} /> : null]);
    rows.push([translate('Data waiver'), j.dataWaiverAt ? translateWith('Agreed on {0}', day(j.dataWaiverAt)) : null]);
    rows.push([translate('Repair warranty'), j.warrantyDays ? (j.repairWarrantyTill ? translateWith('{0} days, till {1}', j.warrantyDays, j.repairWarrantyTill)
      : translateWith('{0} days from the day it is handed back', j.warrantyDays)) : null]);
    if (warrantyStatus) rows.push([translate('Warranty status'), warrantyStatus]);
  }
  if (trade === 'garments' || j.kind === 'TAILOR') {
    rows.push([translate('Measurements'), j.measurements ? Object.entries(j.measurements).map(([k, v]) => `${k} ${v}`).join(', ') : null]);
    rows.push([translate('Trial on'), j.trialDate]);
    if (j.karigarPieces != null && j.karigarRatePaise != null && j.karigarPayPaise != null)
      rows.push([translate('Karigar pay'), translateWith('{0} pieces at {1} = {2}', j.karigarPieces, formatMoney(j.karigarRatePaise), formatMoney(j.karigarPayPaise))]);
  }
  if (j.kind === 'EVENT') {
    rows.push([translate('Venue'), j.venue], [translate('Slot'), j.eventSlot ? labelOf(EVENT_SLOTS, j.eventSlot) : translate('Not noted')]);
    rows.push([translate('Guests'), j.guests]);
    rows.push([translate('Rate'), j.rateBasis ? `${labelOf(RATE_BASES, j.rateBasis)}: ${j.ratePaise != null ? formatMoney(j.ratePaise) : '—'}` : translate('Not given')]);
    rows.push([translate('Balance due by'), j.balanceDueOn], [translate('Balance to pay'), j.eventBalancePaise != null ? formatMoney(j.eventBalancePaise) : null]);
    if (j.depositPaise) rows.push([translate('Security deposit asked'), `${formatMoney(j.depositPaise)} · ${translate('refundable, not part of the bill')}`]);
  }
  if (j.kind === 'PRINT' && j.printJob) {
    const p = j.printJob;
    rows.push([translate('Size'), p.sizeText], [translate('Paper'), [p.paperKind, p.paperGsm ? translateWith('{0} GSM', p.paperGsm) : ''].filter(Boolean).join(', ')]);
    rows.push([translate('Colours'), p.colours], [translate('Quantity (copies)'), p.printQty], [translate('Plates'), p.plates]);
    rows.push([translate('Plates and setup charge'), p.setupChargePaise != null ? formatMoney(p.setupChargePaise) : null]);
    for (const pr of p.proofs ?? [])
      rows.push([translateWith('Proof {0}', pr.round), [pr.note, pr.on, labelOf(PROOF_STATES, pr.state)].filter(Boolean).join(' · ')]);
    const c = j.printCosting;
    if (c) {
      rows.push([translate('Job costing'), [translateWith('Paper and ink used {0} · told {1}', formatMoney(c.materialsPaise), c.toldPaise != null ? formatMoney(c.toldPaise) : '—'),
        c.marginPaise != null ? translateWith('left over {0}', formatMoney(c.marginPaise)) : '',
        c.costPerCopyPaise != null ? translateWith('cost per copy {0}', formatMoney(c.costPerCopyPaise)) : '',
        c.uncostedRows > 0 ? translateWith('{0} items have no cost price', c.uncostedRows) : ''].filter(Boolean).join(' · ')]);
    }
  }
  rows.push([translate('Estimate told to the customer'), j.estimatePaise != null ? formatMoney(j.estimatePaise) : null]);
  rows.push([translate('Promised by'), j.dueDate], [translate('Ready on'), day(j.readyAt)], [translate('Delivered on'), day(j.deliveredAt)]);
  if (j.cancelReason) rows.push([translate('Why cancelled'), j.cancelReason]);
  rows.push([translate('Notes'), j.notes]);
  if ((j.partsUsed ?? []).length) rows.push([translate('Taken from stock'), (j.partsUsed ?? []).map((p) => `${p.name} × ${p.quantity}`).join(', ')]);
  if ((j.materialsUsed ?? []).length)
    rows.push([translate('Paper and ink used'), (j.materialsUsed ?? []).map((m) => `${m.name} × ${m.quantity}${m.unit ? ` ${m.unit}` : ''}`).join(', ')]);
  const short = [...(j.partsShort ?? []), ...(j.materialsShort ?? [])];
  return (
    <>
      <dl className="tk-rows" data-facts>
        {rows.map(([k, v], i) => <div key={i} style={{ display: 'contents' }}><dt>{k}</dt><dd>{dash(v)}</dd></div>)}
      </dl>
      {short.length > 0 && <div className="error" role="alert">{translateWith('Not enough in stock: {0}. Stock is now below zero.', short.join(', '))}</div>}
    </>
  );
}
