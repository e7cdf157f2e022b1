// Form 16A certificates: what customers say they cut as TDS, beside the books and the figure of
// the department's 26AS, quarter by quarter, with the form that keeps a certificate.
import { useMemo, useState } from 'react';
import { translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { DocPartyPicker, type DocParty } from '../../billing/editor/DocPartyPicker';
import { createTdsCertificate, deleteTdsCertificate, listTdsCertificates, updateTdsCertificate } from './api';
import { Loading } from './parts';
import { CERTIFICATE_QUARTERS, amountOrNull, certificateOf, certificateYears } from './tdsRules';
import type { CertificateBody, CertificateLine, TdsCertificate, TdsCertificatesReply } from './types';

const failure = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('That did not work'));
const money = (p: number | null) => (p === null ? '—' : formatMoney(p));

export function TdsCertificates({ onSignedOut }: { onSignedOut: () => void }) {
  const years = useMemo(() => certificateYears(), []);
  const [fyStart, setFyStart] = useState(years[2].start);
  const load = useLoad(() => listTdsCertificates(fyStart), [fyStart], onSignedOut);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  /** One change at a time; the table is read again after it, done or not. */
  const change = async (fn: () => Promise<unknown>): Promise<boolean> => {
    setBusy(true); setError(null);
    try { await fn(); return true; } catch (e) { setError(failure(e)); return false; } finally { setBusy(false); load.reload(); }
  };
  return (
    <section className="card tax-card" aria-label={translate('TDS certificates (Form 16A)')}>
      {error && <div className="error" role="alert">{error}</div>}
      <p className="muted" style={{ marginTop: 0 }}>
        {translate('Customers who cut TDS from what they pay you must give you a Form 16A each quarter. Keep it here, add the figure 26AS shows, and see which quarters do not match your books.')}</p>
      <label className="tax-pick">{translate('Financial year')}
        <select value={fyStart} onChange={(e) => setFyStart(Number(e.target.value))}>
          {years.map((y) => <option key={y.start} value={y.start}>{y.label}</option>)}
        </select>
      </label>
      <Loading load={load} rows={3}>{(data) => <CertificateTable data={data} busy={busy} change={change} />}</Loading>
      <KeepCertificate fyStart={fyStart} busy={busy} change={change} />
    </section>
  );
}

function CertificateTable({ data, busy, change }: { data: TdsCertificatesReply; busy: boolean; change: (fn: () => Promise<unknown>) => Promise<boolean> }) {
  if (data.lines.length === 0) return <p className="muted">{translate('No TDS and no certificate in this year.')}</p>;
  const askAmount = (cert: TdsCertificate, question: string, field: 'certPaise' | 'as26Paise') => {
    const answer = window.prompt(translate(question));
    if (answer === null) return;
    const paise = amountOrNull(answer);
    if (paise === null) return;
    void change(() => updateTdsCertificate(cert.id, field === 'certPaise' ? { certPaise: paise } : { as26Paise: paise }));
  };
  const remove = (cert: TdsCertificate) => {
    if (window.confirm(translate('Take this certificate off the list?'))) void change(() => deleteTdsCertificate(cert.id));
  };
  return (
    <div className="tax-table-wrap">
      <table className="table tax-table">
        <thead>
          <tr>
            <th>{translate('Quarter')}</th><th>{translate('Customer')}</th><th className="num">{translate('TDS in your books')}</th>
            <th className="num">{translate('On Form 16A')}</th><th className="num">{translate('In 26AS')}</th><th>{translate('Where it stands')}</th><th />
          </tr>
        </thead>
        <tbody>
          {data.lines.map((line: CertificateLine) => {
            const cert = certificateOf(line, data.certificates);
            return (
              <tr key={`${line.quarter}:${line.key}`} data-testid="certificate-line">
                <td>{line.label}</td>
                <td>{line.certificateNo ? `${line.name} · ${line.certificateNo}` : line.name}</td>
                <td className="num">{formatMoney(line.bookedPaise)}</td>
                <td className="num">{money(line.certPaise)}</td>
                <td className="num">{money(line.as26Paise)}</td>
                <td>{translate(line.status)}</td>
                <td>
                  {cert && (
                    <span className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
                      <button type="button" className="btn" disabled={busy} onClick={() => askAmount(cert, 'Amount on the Form 16A (₹)', 'certPaise')}>{translate('Form 16A amount')}</button>
                      <button type="button" className="btn" disabled={busy} onClick={() => askAmount(cert, 'Amount in 26AS (₹)', 'as26Paise')}>{translate('26AS amount')}</button>
                      <button type="button" className="btn" disabled={busy} onClick={() => remove(cert)}>{translate('Remove')}</button>
                    </span>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

/** What the form sends: trimmed texts only when filled, amounts only when they read. */
export function certificateBody(f: { party: DocParty; fyStart: number; quarter: number; tan: string; section: string; number: string; cert: string; as26: string }): CertificateBody {
  const body: CertificateBody = { contactId: f.party.id, deductorName: f.party.name, fyStart: f.fyStart, quarter: f.quarter };
  if (f.tan.trim()) body.deductorTan = f.tan.trim();
  if (f.section.trim()) body.section = f.section.trim();
  if (f.number.trim()) body.certificateNo = f.number.trim();
  const cert = amountOrNull(f.cert);
  const as26 = amountOrNull(f.as26);
  if (cert !== null) body.certPaise = cert;
  if (as26 !== null) body.as26Paise = as26;
  return body;
}

function KeepCertificate({ fyStart, busy, change }: { fyStart: number; busy: boolean; change: (fn: () => Promise<unknown>) => Promise<boolean> }) {
  const [party, setParty] = useState<DocParty | null>(null);
  const [quarter, setQuarter] = useState(1);
  const [tan, setTan] = useState('');
  const [section, setSection] = useState('194C');
  const [number, setNumber] = useState('');
  const [cert, setCert] = useState('');
  const [as26, setAs26] = useState('');
  const keep = async () => {
    if (!party) return;
    const body = certificateBody({ party, fyStart, quarter, tan, section, number, cert, as26 });
    if (await change(() => createTdsCertificate(body))) { setNumber(''); setCert(''); setAs26(''); }
  };
  return (
    <div className="tax-keep">
      <h3>{translate('Keep a certificate')}</h3>
      <div className="tax-keep-grid">
        <DocPartyPicker value={party} onChange={(p) => setParty(p)} label={translate('Customer who cut the TDS')} inputId="tc-party" />
        <label>{translate('Quarter')}
          <select value={quarter} onChange={(e) => setQuarter(Number(e.target.value))}>
            {CERTIFICATE_QUARTERS.map(([q, label]) => <option key={q} value={q}>{translate(label)}</option>)}
          </select>
        </label>
        <label>{translate('Their TAN')}
          <input value={tan} maxLength={10} onChange={(e) => setTan(e.target.value.toUpperCase())} />
        </label>
        <label>{translate('Section')}
          <input value={section} maxLength={10} onChange={(e) => setSection(e.target.value.toUpperCase())} />
        </label>
        <label>{translate('Certificate no.')}
          <input value={number} maxLength={30} onChange={(e) => setNumber(e.target.value)} />
        </label>
        <label>{translate('Amount on the Form 16A (₹)')}
          <input value={cert} inputMode="decimal" onChange={(e) => setCert(e.target.value)} />
        </label>
        <label>{translate('Amount in 26AS (₹)')}
          <input value={as26} inputMode="decimal" onChange={(e) => setAs26(e.target.value)} />
        </label>
      </div>
      <button type="button" className="btn primary" disabled={!party || busy} onClick={() => void keep()}>{translate('Keep this certificate')}</button>
    </div>
  );
}
