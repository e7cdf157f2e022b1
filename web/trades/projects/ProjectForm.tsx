// The project form: client, code and start in the strip; the contract, retention terms and deposits below.
import { useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { PartySearch } from '../../billing/editor/pickers';
import { GST_STATES } from '../../billing/settings';
import { translate, translateWith } from '../../i18n/translate';
import { istDay, toBps, toPaise } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { rupeesForForm, addMonths, bpsText, farDateProblem, projectCodeOk, retentionStagesProblem, MAX_RETENTION_STAGES, type StageRow } from './rules';
import { Head, PROJECTS, Section, errorText, type ContractProject, type DeskProps } from './parts';

interface Form {
  client: { id: string; name: string } | null; code: string; startOn: string; name: string; siteAddress: string; siteStateCode: string;
  workOrderNo: string; workOrderDate: string; contract: string; retention: string; retentionBase: 'GROSS' | 'TAXABLE'; expectedEndOn: string;
  retentionDueOn: string; months: string; stages: StageRow[]; emd: string; security: string; bg: string; bgNo: string; bgTill: string; notes: string;
}

const rupeesOf = (p: number | undefined) => (p ? rupeesForForm(p) : '');

function formOf(p: ContractProject | null): Form {
  if (!p) {
    return { client: null, code: '', startOn: istDay(), name: '', siteAddress: '', siteStateCode: '', workOrderNo: '', workOrderDate: '', contract: '',
      retention: '', retentionBase: 'GROSS', expectedEndOn: '', retentionDueOn: '', months: '', stages: [], emd: '', security: '', bg: '', bgNo: '', bgTill: '', notes: '' };
  }
  return {
    client: { id: p.contactId, name: p.clientName }, code: p.code, startOn: p.startOn, name: p.name, siteAddress: p.siteAddress ?? '',
    siteStateCode: p.siteStateCode ?? '', workOrderNo: p.workOrderNo ?? '', workOrderDate: p.workOrderDate ?? '', contract: rupeesOf(p.contractValuePaise),
    retention: typeof p.retentionBps === 'number' ? bpsText(p.retentionBps) : '', retentionBase: p.retentionBase ?? 'GROSS',
    expectedEndOn: p.expectedEndOn ?? '', retentionDueOn: p.retentionDueOn ?? '', months: '',
    stages: (p.retentionSlabs ?? []).map((s) => ({ upto: bpsText(s.uptoBps), rate: bpsText(s.retentionBps) })),
    emd: rupeesOf(p.emdPaise), security: rupeesOf(p.securityDepositPaise), bg: rupeesOf(p.bankGuaranteePaise), bgNo: p.bankGuaranteeNo ?? '',
    bgTill: p.bankGuaranteeValidTill ?? '', notes: p.notes ?? '',
  };
}

export function ProjectForm({ editId, go, onSignedOut }: DeskProps & { editId?: string }) {
  const load = useLoad(async () => ({ p: editId ? (await tradeCalls.getContractProject(editId)) as ContractProject : null }), [editId], onSignedOut);
  return (
    <div className="projects-desk">
      <OfflineNotice what={translate(PROJECTS)} />
      <Loaded load={load}>{({ p }) => p?.status === 'CLOSED'
        ? <div className="notice">{translate('This project is closed — it cannot be changed.')}</div>
        : <FormBody project={p} go={go} />}</Loaded>
    </div>
  );
}

function FormBody({ project, go }: { project: ContractProject | null; go: DeskProps['go'] }) {
  const [f, setF] = useState<Form>(() => formOf(project));
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const set = <K extends keyof Form>(k: K, v: Form[K]) => setF((x) => ({ ...x, [k]: v }));
  const today = istDay();
  const hasBills = (project?.raBills ?? []).some((r) => r.status !== 'CANCELLED');

  const contractPaise = toPaise(f.contract);
  const contractTip = f.contract.trim() === '' ? translate('The value of the whole contract, as agreed.')
    : contractPaise === null ? translate('Type the value in rupees, like 2500000')
      : contractPaise === 0 ? translate('The contract value must be more than ₹0') : translate('The value of the whole contract, as agreed.');
  const retentionBps = f.retention.trim() ? toBps(f.retention) : null;
  const retentionBad = f.retention.trim() !== '' && (retentionBps === null || retentionBps > 2000);
  const codeBad = !project && f.code !== '' && !projectCodeOk(f.code);
  const orderDateBad = farDateProblem(f.workOrderDate, today);
  const startTip = farDateProblem(f.startOn, today);
  const endBad = f.expectedEndOn && f.startOn && f.expectedEndOn < f.startOn;
  const dueBad = f.retentionDueOn && f.startOn && f.retentionDueOn < f.startOn;
  const stages = retentionStagesProblem(f.stages);
  const amounts = [f.emd, f.security, f.bg].map((t) => (t.trim() ? toPaise(t.replace(/,/g, '')) : 0));
  const amountsBad = amounts.some((a) => a === null);
  const bgMissing = (amounts[2] ?? 0) === 0 && !amountsBad && (f.bgNo.trim() !== '' || f.bgTill !== '');
  const ok = !!f.client && f.name.trim() !== '' && !!contractPaise && contractPaise > 0 && !!f.startOn && !retentionBad && !codeBad && !orderDateBad
    && !endBad && !dueBad && !stages.problem && !amountsBad && !bgMissing;

  const save = async () => {
    if (!ok || !f.client) return;
    const body: Record<string, unknown> = { contactId: f.client.id, name: f.name.trim(), contractValuePaise: contractPaise, startOn: f.startOn };
    if (!project && f.code) body.code = f.code.toUpperCase();
    if (f.siteAddress.trim()) body.siteAddress = f.siteAddress.trim();
    if (f.siteStateCode) body.siteStateCode = f.siteStateCode;
    if (f.workOrderNo.trim()) body.workOrderNo = f.workOrderNo.trim();
    if (f.workOrderDate) body.workOrderDate = f.workOrderDate;
    if (retentionBps !== null) body.retentionBps = retentionBps;
    body.retentionBase = f.retentionBase;
    if (f.expectedEndOn) body.expectedEndOn = f.expectedEndOn;
    if (f.retentionDueOn) body.retentionDueOn = f.retentionDueOn;
    else if (project?.retentionDueOn) body.retentionDueOn = '';
    body.retentionSlabs = stages.stages;
    body.emdPaise = amounts[0] ?? 0;
    body.securityDepositPaise = amounts[1] ?? 0;
    body.bankGuaranteePaise = amounts[2] ?? 0;
    if ((amounts[2] ?? 0) > 0) { body.bankGuaranteeNo = f.bgNo.trim(); body.bankGuaranteeValidTill = f.bgTill; }
    if (f.notes.trim()) body.notes = f.notes.trim();
    setBusy(true); setErr(null);
    try {
      const saved = (project ? await tradeCalls.updateContractProject(project.id, body) : await tradeCalls.createContractProject(body)) as { id?: string };
      if (!project && isQueuedPlaceholder(saved)) go({ name: 'projects' });
      else go({ name: 'projects', id: project?.id ?? saved?.id });
    } catch (e) { setErr(errorText(e, 'Could not save the project')); } finally { setBusy(false); }
  };

  const field = (label: string, node: ReactNode, tip?: string | null, bad?: boolean, wide?: boolean) => (
    <label className="field" style={{ flex: wide ? '1 1 100%' : '1 1 220px', minWidth: 0 }}>{translate(label)}
      {node}
      {tip && <span className={bad ? 'error' : 'muted'} style={{ fontSize: 11.5 }}>{tip}</span>}
    </label>
  );
  const grid = { display: 'flex', flexWrap: 'wrap' as const, gap: '10px 14px' };

  return (
    <>
      <Head title={project ? translateWith('Edit project {0}', project.code) : translate('New project')}
        right={<button type="button" className="btn" onClick={() => go(project ? { name: 'projects', id: project.id } : { name: 'projects' })}>{translate('Not now')}</button>} />
      <Section title={null}>
        <div style={grid}>
          <div className="field" style={{ flex: '1 1 280px' }}>
            <span>{translate('Client')} *</span>
            {f.client
              ? <div className="row" style={{ gap: 8 }}><strong data-client="">{f.client.name}</strong>
                {!hasBills && <button type="button" className="btn" onClick={() => set('client', null)}>{translate('Change')}</button>}</div>
              : <PartySearch id="project-client" onPick={(p) => set('client', { id: p.id, name: p.name })} />}
          </div>
          {field('Project code', project ? <input value={f.code} disabled />
            : <input name="project-code" value={f.code} maxLength={20} placeholder={translate('P-0001 (automatic)')} onChange={(e) => set('code', e.target.value.toUpperCase())} />,
          codeBad ? translate('A letter or digit first, then letters, digits, / or -') : null, true)}
          {field('Starts on', <input type="date" name="project-start" value={f.startOn} onChange={(e) => set('startOn', e.target.value)} title={startTip ?? undefined} />, startTip, !!startTip)}
        </div>
      </Section>
      <Section title={null}>
        <div style={grid}>
          {field('Project name', <input name="project-name" value={f.name} maxLength={120} onChange={(e) => set('name', e.target.value)} />, null, false, true)}
          {field('Site address', <input value={f.siteAddress} maxLength={300} onChange={(e) => set('siteAddress', e.target.value)} />, null, false, true)}
          {field('Site state', <select value={f.siteStateCode} onChange={(e) => set('siteStateCode', e.target.value)}>
            <option value="">{translate('Not set — the client\'s state decides')}</option>
            {GST_STATES.map(([c, n]) => <option key={c} value={c}>{`${c} · ${n}`}</option>)}
          </select>, translate('Where the site stands decides CGST + SGST or IGST on the RA bills. If some of the work is in another state, give those lines their own state in the bill of quantities: each state is billed on its own RA bill.'), false, true)}
          {field('Work order no.', <input value={f.workOrderNo} maxLength={60} onChange={(e) => set('workOrderNo', e.target.value)} />)}
          {field('Work order date', <input type="date" value={f.workOrderDate} onChange={(e) => set('workOrderDate', e.target.value)} />, orderDateBad, !!orderDateBad)}
          {field('Contract value (₹)', <input name="project-value" inputMode="decimal" value={f.contract} onChange={(e) => set('contract', e.target.value)} />,
            contractTip, f.contract.trim() !== '' && !(contractPaise && contractPaise > 0))}
          {field('Retention (%)', <input name="project-retention" inputMode="decimal" value={f.retention} placeholder={translate('Your usual retention')} onChange={(e) => set('retention', e.target.value)} />,
            retentionBad ? translate('A percentage up to 20') : translate('What the client holds back from each RA bill. Empty = your usual.'), retentionBad)}
          {field('Retention is worked on', <select value={f.retentionBase} onChange={(e) => set('retentionBase', e.target.value as Form['retentionBase'])}>
            <option value="GROSS">{translate('The whole bill, GST included')}</option>
            <option value="TAXABLE">{translate('The value of the work, before GST')}</option>
          </select>, translate('Follow your contract. GST is on the whole bill either way. A bill already measured keeps the base it had.'))}
          {field('Expected to finish', <input type="date" value={f.expectedEndOn} onChange={(e) => set('expectedEndOn', e.target.value)} />, endBad ? translate('The end is before the start') : null, !!endBad)}
          {field('Retention falls due on', <input type="date" value={f.retentionDueOn} onChange={(e) => set('retentionDueOn', e.target.value)} />,
            dueBad ? translate('The retention due day is before the start') : translate('The day your contract says the client pays the retention back, for example after the defect period. The retention register shows it and warns when it passes.'), !!dueBad)}
          <label className="field" style={{ flex: '1 1 220px' }}>{translate('Or: months after the expected finish')}
            <span className="row" style={{ gap: 6 }}>
              <input inputMode="numeric" value={f.months} maxLength={3} placeholder="12" onChange={(e) => set('months', e.target.value.replace(/\D/g, ''))} style={{ width: 80 }} />
              <button type="button" className="btn" disabled={!f.expectedEndOn || !f.months} title={!f.expectedEndOn ? translate('Type the expected finish first') : undefined}
                onClick={() => { const d = addMonths(f.expectedEndOn, Number(f.months)); if (d) set('retentionDueOn', d); }}>{translate('Set the day')}</button>
            </span>
            <span className="muted" style={{ fontSize: 11.5 }}>{translate('For example 12 months after completion (the defect-liability period).')}</span>
          </label>
        </div>
      </Section>
      <Section title={translate('Retention by stage (optional)')}>
        <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translateWith('Example: 10% until half of the contract value is measured, then the usual rate above. A new RA bill takes the rate of the stage its work started in; a bill already measured keeps its rate. Up to {0} stages.', MAX_RETENTION_STAGES)}</div>
        {f.stages.map((s, i) => (
          <div key={i} className="row" style={{ gap: 6, alignItems: 'center', flexWrap: 'wrap', marginBottom: 6 }}>
            <span>{translate('Until')}</span>
            <input aria-label={translate('Until')} inputMode="decimal" value={s.upto} style={{ width: 80 }} onChange={(e) => set('stages', f.stages.map((x, j) => (j === i ? { ...x, upto: e.target.value } : x)))} />
            <span>{translate('% of the contract value is measured, retention')}</span>
            <input aria-label={translate('Retention (%)')} inputMode="decimal" value={s.rate} style={{ width: 70 }} onChange={(e) => set('stages', f.stages.map((x, j) => (j === i ? { ...x, rate: e.target.value } : x)))} />
            <span>%</span>
            <button type="button" className="btn" aria-label={translate('Remove')} onClick={() => set('stages', f.stages.filter((_, j) => j !== i))}>×</button>
          </div>
        ))}
        <button type="button" className="btn" disabled={f.stages.length >= MAX_RETENTION_STAGES} onClick={() => set('stages', [...f.stages, { upto: '', rate: '' }])}>{translate('+ Add a stage')}</button>
        {stages.problem && <div className="error" style={{ marginTop: 6 }}>{stages.problem}</div>}
      </Section>
      <Section title={translate('Deposits the client holds (optional)')}>
        <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translate('Earnest money, security deposit and bank guarantee are not on any RA bill and carry no GST here. They are shown on the project so you can ask for them back.')}</div>
        <div style={grid}>
          {field('Earnest money deposit (₹)', <input inputMode="decimal" value={f.emd} onChange={(e) => set('emd', e.target.value)} />)}
          {field('Security deposit (₹)', <input inputMode="decimal" value={f.security} onChange={(e) => set('security', e.target.value)} />)}
          {field('Bank guarantee (₹)', <input inputMode="decimal" value={f.bg} onChange={(e) => set('bg', e.target.value)} />)}
          {field('Bank guarantee no.', <input value={f.bgNo} maxLength={60} onChange={(e) => set('bgNo', e.target.value)} />)}
          {field('Bank guarantee valid till', <input type="date" value={f.bgTill} onChange={(e) => set('bgTill', e.target.value)} />)}
        </div>
        {amountsBad && <div className="error" style={{ marginTop: 6 }}>{translate('Type each amount in rupees, like 50000')}</div>}
        {bgMissing && <div className="error" style={{ marginTop: 6 }}>{translate('Give the amount of the bank guarantee, or clear its number and day')}</div>}
      </Section>
      <Section title={null}>
        {field('Notes', <textarea value={f.notes} maxLength={1000} rows={3} onChange={(e) => set('notes', e.target.value)} />, null, false, true)}
        <div className="row" style={{ gap: 10, marginTop: 12, alignItems: 'center', flexWrap: 'wrap' }}>
          <button type="button" className="btn primary" disabled={!ok || busy} onClick={() => void save()}>{translate('Save project')}</button>
          <span className="muted" style={{ fontSize: 12 }}>{translate('Nothing is billed when you save. Add the bill of quantities next, then an RA bill each time the work is measured.')}</span>
        </div>
        {err && <div style={{ marginTop: 8 }}><PartyFixAlert error={err} partyId={f.client?.id} onFixed={() => void save()} /></div>}
      </Section>
    </>
  );
}
