// One job of the register: its line and flags, and (opened) what was given and came back, with the
// goods-back, give-more, pay and close actions. Typed values stay after a refusal.
import { useRef, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Table } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { newIdempotencyKey } from '../../cloud/ids';
import { closeJob, getJob, giveMore, goodsBack, payWorker } from './api';
import {
  canPay, firstUnit, giveBody, holdingsText, pendingOf, payBody, receiveBody, statusWord, stillHolds, wastagePercent,
  type JobWork, type ReceiveForm,
} from './rules';

const EMPTY_BACK: Omit<ReceiveForm, 'unit'> = { finishedName: '', pieces: '', used: '', wastage: '', returned: '', labour: '' };

export function Field({ label, children, grow, wide }: { label: string; children: ReactNode; grow?: boolean; wide?: boolean }) {
  const flex = grow ? '1 1 160px' : wide ? '0 1 200px' : '0 1 110px';
  return <label className="field" style={{ flex }}><span className="field-label">{label}</span>{children}</label>;
}

function Sub({ title, children, onSubmit }: { title: string; children: ReactNode; onSubmit: () => void }) {
  return (
    <form className="jw-sub" onSubmit={(e) => { e.preventDefault(); onSubmit(); }}>
      <div style={{ fontWeight: 600, margin: '12px 0 6px' }}>{title}</div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>{children}</div>
    </form>
  );
}

export function JobRow({ job, online, changed }: { job: JobWork; online: boolean; changed: () => void }) {
  const [open, setOpen] = useState(false);
  const act = useAction();
  const [back, setBack] = useState(EMPTY_BACK);
  const [unit, setUnit] = useState(() => firstUnit(job));
  const [material, setMaterial] = useState('');
  const [qty, setQty] = useState('');
  const [amount, setAmount] = useState('');
  const giveKey = useRef(newIdempotencyKey());
  const payKey = useRef(newIdempotencyKey());
  const isOpen = job.status === 'OPEN';
  const off = !online || act.busy;
  const held = holdingsText(pendingOf(job.units));

  const refuse = (problem: string | undefined) => act.setError(translate(problem ?? ''));
  const saveBack = () => {
    const { body, problem } = receiveBody({ ...back, unit });
    if (!body) return refuse(problem);
    void act.run(async () => { await goodsBack(job.id, body); setBack(EMPTY_BACK); changed(); });
  };
  const give = () => {
    const { body, problem } = giveBody(material, qty, firstUnit(job));
    if (!body) return refuse(problem);
    void act.run(async () => {
      await giveMore(job.id, body, giveKey.current);
      giveKey.current = newIdempotencyKey();
      setMaterial(''); setQty(''); changed();
    });
  };
  const pay = () => {
    const { body, problem } = payBody(amount, job.duePaise);
    if (!body) return refuse(problem);
    void act.run(async () => {
      await payWorker(job.id, body.amountPaise, payKey.current);
      payKey.current = newIdempotencyKey();
      setAmount(''); changed();
    });
  };
  const close = () => {
    void act.run(async () => {
      const fresh = await getJob(job.id);
      let note: string | null = null;
      if (stillHolds(fresh)) {
        note = (window.prompt(translate('The worker still holds material. Why are you closing the job?')) ?? '').trim();
        if (!note) return;
      }
      await closeJob(job.id, note);
      changed();
    });
  };

  const flag = job.overOneYear
    ? translate('Material has been out for more than a year. The GST law (s.143) treats goods not back in a year as supplied: ask your CA.')
    : job.overdue ? translate('Late: the due day has passed.') : null;
  const live = job.receipts.filter((r) => !r.voided);
  return (
    <div className="jw-job" data-job={job.number}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div style={{ fontWeight: 600 }}>{`${job.number} · ${job.workerName} · ${job.title} (${translate(statusWord(job.status))})`}</div>
        <button type="button" className="btn" aria-expanded={open} onClick={() => setOpen((o) => !o)}>{open ? translate('Hide') : translate('Open')}</button>
      </div>
      {flag && <div className={job.overOneYear ? 'error' : 'jw-warn'} style={{ fontSize: 12.5, marginTop: 4 }} data-flag>{flag}</div>}
      <div className="muted" style={{ fontSize: 12.5, marginTop: 4 }} data-summary>
        {translateWith('Worker holds: {0} · finished {1} · labour {2} · paid {3} · due {4}', held, job.pieces, formatMoney(job.labourPaise),
          formatMoney(job.paidPaise), formatMoney(job.duePaise))}
      </div>
      {act.error && <div className="error" role="alert" style={{ fontSize: 12.5, marginTop: 6 }}>{act.error}</div>}
      {open && (
        <div style={{ marginTop: 8 }}>
          <div className="jw-scroll">
            <Table head={[translate('Material given'), translate('Used'), translate('Wastage'), translate('Handed back'), translate('Still held'), translate('Wastage %')]}
              rows={job.units.map((u) => [`${u.issued} ${u.unit}`, u.used, u.wastage, u.returned, u.pending, wastagePercent(u.wastageBps)])} />
          </div>
          {live.length > 0 && (
            <div className="jw-scroll" style={{ marginTop: 8 }}>
              <Table head={[translate('Date'), translate('Finished'), translate('Pieces'), translate('Labour')]}
                rows={live.map((r) => [r.receivedOn, r.finishedName ?? '—', r.finishedPieces, formatMoney(r.labourPaise)])} />
            </div>
          )}
          {isOpen && (
            <Sub title={translate('Goods came back')} onSubmit={saveBack}>
              <Field label={translate('Finished goods')} grow><input name="finishedName" value={back.finishedName} onChange={(e) => setBack({ ...back, finishedName: e.target.value })} /></Field>
              <Field label={translate('Pieces')}><input name="pieces" inputMode="numeric" value={back.pieces} onChange={(e) => setBack({ ...back, pieces: e.target.value.replace(/\D/g, '') })} /></Field>
              <Field label={translate('Unit')}><input name="unit" value={unit} maxLength={12} onChange={(e) => setUnit(e.target.value)} /></Field>
              <Field label={translate('Used')}><input name="used" inputMode="decimal" value={back.used} onChange={(e) => setBack({ ...back, used: e.target.value })} /></Field>
              <Field label={translate('Wastage')}><input name="wastage" inputMode="decimal" value={back.wastage} onChange={(e) => setBack({ ...back, wastage: e.target.value })} /></Field>
              <Field label={translate('Handed back')}><input name="returned" inputMode="decimal" value={back.returned} onChange={(e) => setBack({ ...back, returned: e.target.value })} /></Field>
              <Field label={translate('Labour ₹')}><input name="labour" inputMode="decimal" value={back.labour} onChange={(e) => setBack({ ...back, labour: e.target.value })} /></Field>
              <button type="submit" className="btn primary" disabled={off}>{translate('Save')}</button>
            </Sub>
          )}
          {isOpen && (
            <Sub title={translate('Give more material')} onSubmit={give}>
              <Field label={translate('Material')} grow><input name="material" value={material} onChange={(e) => setMaterial(e.target.value)} /></Field>
              <Field label={translate('Quantity')}><input name="giveQty" inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)} /></Field>
              <button type="submit" className="btn primary" disabled={off}>{translate('Give')}</button>
            </Sub>
          )}
          {canPay(job) && (
            <Sub title={translate('Pay the worker')} onSubmit={pay}>
              <Field label={translate('Amount in rupees')} wide><input name="payAmount" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} /></Field>
              <button type="submit" className="btn primary" disabled={off}>{translate('Pay')}</button>
            </Sub>
          )}
          {isOpen && (
            <div style={{ marginTop: 12 }}>
              <button type="button" className="btn danger" disabled={off} onClick={close}>{translate('Close the job')}</button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
