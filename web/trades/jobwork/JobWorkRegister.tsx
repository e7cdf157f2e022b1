// The job work register: give material to a worker (or work to a sub-contractor), the register of
// jobs with its filter and exports, and the worker ledger. The cloud keeps the register and works
// out every figure shown; saving needs the internet.
import { useCallback, useRef, useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Card, Loaded, Table } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { useLoad } from '../../shell/state/useLoad';
import { useOnline } from '../../shell/state/hooks';
import { saveBlobAs } from '../../cloud/desktop';
import { newIdempotencyKey } from '../../cloud/ids';
import { useTrade } from '../useTrade';
import { exportRegister, listJobs, startJob, workerLedger, type ExportFormat, type RegisterShow } from './api';
import { Field, JobRow } from './JobRow';
import { WorkerSearch, type Worker } from './WorkerSearch';
import { holdingsText, kindOfTrade, START_UNIT, startBody, type JobKind } from './rules';
import './jobwork.css';

const SHOW: readonly { key: RegisterShow; word: string }[] = [
  { key: 'OPEN', word: markText('Open') }, { key: 'CLOSED', word: markText('Closed') }, { key: '', word: markText('All') },
];
const EXPORTS: readonly { format: ExportFormat; word: string }[] = [
  { format: 'csv', word: markText('CSV') }, { format: 'xlsx', word: markText('Excel') }, { format: 'pdf', word: markText('PDF') },
];

function StartForm({ kind, online, started }: { kind: JobKind; online: boolean; started: () => void }) {
  const [worker, setWorker] = useState<Worker | null>(null);
  const [title, setTitle] = useState('');
  const [material, setMaterial] = useState('');
  const [qty, setQty] = useState('');
  const [unit, setUnit] = useState(START_UNIT);
  const key = useRef(newIdempotencyKey());
  const act = useAction();
  const sub = kind === 'SUB_CONTRACT';
  const submit = () => {
    const { body, problem } = startBody({ worker, title, material, qty, unit }, kind);
    if (!body) { act.setError(translate(problem ?? '')); return; }
    void act.run(async () => {
      await startJob(body, key.current);
      key.current = newIdempotencyKey();
      setWorker(null); setTitle(''); setMaterial(''); setQty(''); setUnit(START_UNIT);
      started();
    });
  };
  return (
    <Card title={sub ? translate('New sub-contract job') : translate('Give material to a worker')}>
      <form className="jw-start" onSubmit={(e) => { e.preventDefault(); submit(); }}>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <div className="field" style={{ flex: '1 1 220px' }}><span className="field-label">{translate('Find the worker')}</span><WorkerSearch value={worker} onPick={setWorker} /></div>
          <Field label={sub ? translate('Work, like Plastering block A') : translate('Job, like 30 shirts')} grow>
            <input name="title" value={title} maxLength={200} onChange={(e) => setTitle(e.target.value)} /></Field>
          <Field label={translate('Material given, like Georgette')} grow>
            <input name="material" value={material} maxLength={120} onChange={(e) => setMaterial(e.target.value)} /></Field>
          <Field label={translate('Quantity')}><input name="qty" inputMode="decimal" value={qty} onChange={(e) => setQty(e.target.value)} /></Field>
          <Field label={translate('Unit')}><input name="unit" value={unit} maxLength={12} onChange={(e) => setUnit(e.target.value)} /></Field>
          <button type="submit" className="btn primary" disabled={!online || act.busy}>{translate('Start job')}</button>
        </div>
        {act.error && <div className="error" role="alert" style={{ fontSize: 12.5, marginTop: 8 }}>{act.error}</div>}
      </form>
    </Card>
  );
}

function WorkerLedger({ tick }: { tick: number }) {
  const ledger = useLoad(workerLedger, [tick]);
  return (
    <Card title={translate('Worker ledger')}>
      <Loaded load={ledger}>
        {(rows) => (rows.length === 0 ? <div className="muted">{translate('Nothing yet.')}</div> : (
          <div className="jw-scroll" data-ledger>
            <Table head={[translate('Worker'), translate('Jobs'), translate('Material held'), translate('Labour'), translate('Paid'), translate('Due')]}
              rows={rows.map((r) => [r.workerName, `${r.openJobs}/${r.jobs}`, holdingsText(r.holding), formatMoney(r.labourPaise),
                formatMoney(r.paidPaise), <b key="due">{formatMoney(r.duePaise)}</b>])} />
          </div>
        ))}
      </Loaded>
    </Card>
  );
}

export function JobWorkRegister() {
  const { trade } = useTrade();
  const kind = kindOfTrade(trade);
  const online = useOnline();
  const [show, setShow] = useState<RegisterShow>('OPEN');
  const [tick, setTick] = useState(0);
  const changed = useCallback(() => setTick((t) => t + 1), []);
  const jobs = useLoad(() => listJobs(show), [show, tick]);
  const files = useAction();
  const download = (format: ExportFormat) => void files.run(async () => {
    const blob = await exportRegister(format, show);
    await saveBlobAs(blob, `job-work-register.${format}`);
  });
  const tools = (
    <div className="jw-tools">
      <label className="row" style={{ gap: 6, alignItems: 'center' }}>{translate('Show')}
        <select name="show" value={show} onChange={(e) => { files.setError(null); setShow(e.target.value as RegisterShow); }}>
          {SHOW.map((s) => <option key={s.key} value={s.key}>{translate(s.word)}</option>)}
        </select>
      </label>
      {EXPORTS.map((x) => (
        <button key={x.format} type="button" className="btn act-download" disabled={!online || files.busy} onClick={() => download(x.format)}>{translate(x.word)}</button>
      ))}
    </div>
  );
  return (
    <div className="jw-register">
      <StartForm kind={kind} online={online} started={changed} />
      <Card title={kind === 'SUB_CONTRACT' ? translate('Sub-contractor jobs') : translate('Job work register')} right={tools}>
        {files.error && <div className="error" role="alert" style={{ fontSize: 12.5, marginBottom: 8 }}>{files.error}</div>}
        <Loaded load={jobs}>
          {(list) => (list.length === 0 ? <div className="muted">{translate('No jobs here yet.')}</div>
            : <div data-register>{list.map((j) => <JobRow key={j.id} job={j} online={online} changed={changed} />)}</div>)}
        </Loaded>
      </Card>
      <WorkerLedger tick={tick} />
    </div>
  );
}

/** The register on a desk of its own. */
export function JobWorkDesk() {
  return <div className="jw-desk"><JobWorkRegister /></div>;
}
