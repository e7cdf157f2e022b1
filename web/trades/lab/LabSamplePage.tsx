// One lab sample: its status card with the bill, the tests with their results and flags (typed while
// the sample is taken, then released as the report), handing the report over, the bill card, the
// cancel card, and the sample receipt and report through the share panel. Every action reloads the
// sample and clears the page's edits.
import { useRef, useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import { newIdempotencyKey } from '../../cloud/ids';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { TkField } from '../tickets/TkField';
import { ShareFile } from '../desk/ShareFile';
import { BillLines, TicketPage } from '../tickets/TicketPage';
import { failureText, slipFileName } from '../tickets/ticketRules';
import { useTicketAct } from '../tickets/useTicketAct';
import { billSample, getSample, sampleSlip, saveResults, setStatus } from './api';
import { canRelease, changedResults, LAB_FLAGS, shownResult, type LabSample, type ResultEdits } from './labRules';
import { StatusPill } from './LabList';

function Card({ title, children, ...rest }: { title: string; children: ReactNode } & Record<`data-${string}`, boolean>) {
  return (
    <div className="card tk-card" {...rest}>
      <div style={{ fontWeight: 600, marginBottom: 10 }}>{title}</div>
      {children}
    </div>
  );
}

export function LabSamplePage({ id, open, go }: { id: string; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const { tick, busy, error, setError, act, reload } = useTicketAct(() => { setEdits({}); setReason(''); });
  const sample = useLoad(() => getSample(id), [id, tick]);
  const [edits, setEdits] = useState<ResultEdits>({});
  const [account, setAccount] = useState<DocParty | null>(null);
  const [reason, setReason] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const resultsKey = useRef(newIdempotencyKey());
  const billKey = useRef(newIdempotencyKey());


  const s: LabSample | null = sample.data ?? null;
  const heading = s?.sampleNo ?? translate('Sample');
  const back = () => open({});
  if (!s) {
    return (
      <TicketPage heading={heading} backLabel={translate('All samples')} onBack={back} offlineWhat={translate('Lab samples')} error={sample.error ? failureText(sample.cause) : null}>
        {!sample.error && <div className="muted">…</div>}
      </TicketPage>
    );
  }
  const taken = s.status === 'COLLECTED';
  const released = !!s.reportNo;
  const changed = changedResults(s.tests, edits);
  const releasable = canRelease(s.tests, edits);
  const billTo = s.contactId ?? account?.id ?? null;
  const edit = (name: string, patch: Partial<{ result: string; flag: string }>) => {
    const t = s.tests.find((x) => x.name === name)!;
    setEdits({ ...edits, [name]: { ...shownResult(t, edits), ...patch } });
  };
  const save = () => void act(async () => {
    await saveResults(s.id, changed, resultsKey.current);
    resultsKey.current = newIdempotencyKey();
  });
  const makeBill = () => void act(async () => {
    const invoiceId = await billSample(s.id, s.contactId ? null : billTo, billKey.current);
    billKey.current = newIdempotencyKey();
    setNote(translate('The bill is a draft: you issue it on the next screen.'));
    go({ name: 'invoice', id: invoiceId });
  });
  const cancelIt = () => {
    if (!window.confirm(translate('Cancel this sample?'))) return;
    void act(() => setStatus(s.id, 'CANCELLED', reason.trim()));
  };
  const who = `${s.patientName}${s.patientAge ? `, ${s.patientAge}` : ''}${s.phone ? ` · ${s.phone}` : ''}`;

  return (
    <TicketPage heading={heading} backLabel={translate('All samples')} onBack={back} offlineWhat={translate('Lab samples')} error={error}>
      {note && <div className="muted">{note}</div>}
      <div className="card tk-card" data-status>
        <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
          <StatusPill status={s.status} />
          <span className="muted">{`${s.collectedOn}${released ? ` · ${translateWith('Report {0}', s.reportNo)}` : ''}`}</span>
        </div>
        <dl className="tk-rows">
          <dt>{translate('Patient')}</dt><dd>{who}</dd>
          {s.referredBy && (<><dt>{translate('Referred by (doctor)')}</dt><dd>{s.referredBy}</dd></>)}
          <dt>{translate('Amount')}</dt><dd>{formatMoney(s.subtotalPaise)}</dd>
          {!released && s.reportDueOn && s.status !== 'CANCELLED' && (<><dt>{translate('Report due')}</dt><dd>{s.reportDueOn}</dd></>)}
          {s.cancelReason && (<><dt>{translate('Cancelled')}</dt><dd>{s.cancelReason}</dd></>)}
          {s.notes && (<><dt>{translate('Notes')}</dt><dd>{s.notes}</dd></>)}
        </dl>
        <BillLines invoices={s.invoice ? [s.invoice] : []} go={go} />
      </div>

      <Card title={translateWith('Tests · {0} of {1} results in', s.resultsIn, s.tests.length)} data-tests>
        <div className="tk-scroll">
          <table className="table lab-results" style={{ width: '100%', fontSize: 12.5 }}>
            <thead>
              <tr>
                <th>{translate('Test')}</th><th>{translate('Sample')}</th><th>{translate('Result')}</th><th>{translate('Unit')}</th>
                <th>{translate('Normal range')}</th><th>{translate('Flag')}</th><th style={{ textAlign: 'right' }}>{translate('Price')}</th>
              </tr>
            </thead>
            <tbody>
              {s.tests.map((t) => {
                const shown = shownResult(t, edits);
                const flag = LAB_FLAGS.find((f) => f.value === t.flag);
                return (
                  <tr key={t.name}>
                    <td>{t.name}</td>
                    <td>{t.sample ?? ''}</td>
                    <td>{taken
                      ? <input aria-label={translateWith('Result of {0}', t.name)} maxLength={120} value={shown.result} onChange={(e) => edit(t.name, { result: e.target.value })} />
                      : t.result ?? ''}</td>
                    <td>{t.unit ?? ''}</td>
                    <td>{t.range ?? ''}</td>
                    <td>{taken ? (
                      <select aria-label={translateWith('Flag of {0}', t.name)} value={shown.flag} onChange={(e) => edit(t.name, { flag: e.target.value })}>
                        <option value="">{translate('No flag')}</option>
                        {LAB_FLAGS.map((f) => <option key={f.value} value={f.value}>{translate(f.word)}</option>)}
                      </select>
                    ) : flag ? translate(flag.word) : ''}</td>
                    <td style={{ textAlign: 'right' }}>{formatMoney(t.ratePaise)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
        {taken && (
          <>
            <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
              <button type="button" className="btn" disabled={busy || changed.length === 0} onClick={save}>{translate('Save results')}</button>
              <button type="button" className="btn primary" disabled={busy || !releasable} onClick={() => void act(() => setStatus(s.id, 'REPORTED'))}>
                {translate('Release the report')}</button>
            </div>
            {!releasable && (
              <div className="muted" style={{ fontSize: 12.5, marginTop: 8 }} data-release-hint>
                {translate('Save every result first: a report is released only when each test has its result.')}</div>
            )}
          </>
        )}
        {s.status === 'REPORTED' && (
          <div style={{ marginTop: 12 }}>
            <button type="button" className="btn primary" disabled={busy} onClick={() => void act(() => setStatus(s.id, 'DELIVERED'))}>
              {translate('Handed over to the patient')}</button>
          </div>
        )}
      </Card>

      {!s.invoice && s.status !== 'CANCELLED' && (
        <Card title={translate('Bill')} data-bill-card>
          {!s.contactId && (
            <div style={{ maxWidth: 420, marginBottom: 10 }}>
              <DocPartyPicker value={account} onChange={setAccount} label={translate("Patient's account to bill")} inputId="lab-bill-to" />
            </div>
          )}
          <button type="button" className="btn primary" disabled={busy || !billTo} onClick={makeBill}>{translate('Make the bill')}</button>
        </Card>
      )}

      {taken && (
        <div className="card tk-card" data-cancel-card>
          <div className="tk-grid">
            <div style={{ gridColumn: 'span 2' }}>
              <TkField label={translate('Reason (to cancel the sample)')}>
                <input name="cancelReason" maxLength={200} value={reason} onChange={(e) => setReason(e.target.value)} />
              </TkField>
            </div>
            <div>
              <button type="button" className="btn danger" disabled={busy || !reason.trim() || !!s.invoice} onClick={cancelIt}>{translate('Cancel sample')}</button>
            </div>
          </div>
        </div>
      )}

      <Card title={translate('Sample receipt')}>
        <ShareFile subject={translateWith('Sample receipt {0}', s.sampleNo)} message={translateWith('Namaste {0}, your sample {1} is taken.', s.patientName, s.sampleNo)}
          phone={s.phone} getFile={async () => ({ blob: await sampleSlip(s.id, 'sample'), name: slipFileName(s.sampleNo) })} />
      </Card>
      {released && s.reportNo && (
        <Card title={translate('Laboratory report')}>
          <ShareFile subject={translateWith('Laboratory report {0}', s.reportNo)} message={translateWith('Namaste {0}, your report {1} is ready.', s.patientName, s.reportNo)}
            phone={s.phone} getFile={async () => ({ blob: await sampleSlip(s.id, 'report'), name: slipFileName(s.reportNo!) })} />
        </Card>
      )}
    </TicketPage>
  );
}
