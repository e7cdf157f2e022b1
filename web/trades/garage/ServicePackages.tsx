// Saved service packages: the job form's card that adds one to the job or saves the job's lines as
// a new one, and the garage's list of them.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { actionErrorText, useAction } from '../../shell/kit/useAction';
import { addPackage, listPackages, removePackage } from './api';
import {
  packageLines, packageSummary, withPackageLines, withPackageNextService, type PackageLine, type ServicePackage, type WarrantyDraft,
} from './intake';
import './garage.css';

export interface ServicePackagesCardProps<L extends PackageLine> {
  /** The job's line rows as the form holds them. */
  lines: readonly L[];
  onLines: (lines: L[]) => void;
  /** The warranty boxes, whose empty "Next service after" a package fills. */
  warranty: WarrantyDraft;
  onWarranty: (w: WarrantyDraft) => void;
  /** A form row made from a package's line, and the blank row the form ends with. */
  fromPackage: (l: PackageLine) => L;
  blankLine: () => L;
  disabled?: boolean;
}

export function ServicePackagesCard<L extends PackageLine>(p: ServicePackagesCardProps<L>) {
  const load = useLoad(listPackages, []);
  const act = useAction();
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const saving = packageLines(p.lines);
  const use = (pkg: ServicePackage) => {
    p.onLines(withPackageLines(p.lines, pkg, p.fromPackage, p.blankLine));
    p.onWarranty(withPackageNextService(p.warranty, pkg));
  };
  const save = async () => {
    const ok = await act.run(() => addPackage({ name: name.trim(), lines: saving }));
    if (ok) { setNaming(false); setName(''); load.reload(); }
  };
  const list = load.data;
  return (
    <div className="card gr-card" data-packages="">
      <div className="gr-block-title">{translate('Service packages')}</div>
      {!list ? (load.error ? <div className="error" role="alert">{actionErrorText(load.cause)}</div> : <div className="muted">{translate('Loading…')}</div>)
        : list.length === 0 ? <div className="muted">{translate('No package saved yet. Put the labour and parts of a periodic service on this job, then save them as a package.')}</div>
          : <div className="row gr-wrap">{list.map((pkg) => (
            <button key={pkg.id} type="button" className="btn" disabled={p.disabled} title={packageSummary(pkg)} onClick={() => use(pkg)}>
              {translateWith('Add {0}', pkg.name)}</button>
          ))}</div>}
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {naming ? (
        <div className="row gr-wrap gr-gap-top">
          <label className="field"><span className="field-label">{translate('Package name')}</span>
            <input value={name} maxLength={80} placeholder={translate('e.g. 10,000 km service')} autoFocus onChange={(e) => setName(e.target.value)}
              onKeyDown={(e) => { if (e.key === 'Enter' && name.trim() && !act.busy) void save(); if (e.key === 'Escape') setNaming(false); }} /></label>
          <button type="button" className="btn primary" disabled={!name.trim() || saving.length === 0 || act.busy} onClick={() => void save()}>{translate('Save package')}</button>
          <button type="button" className="btn" disabled={act.busy} onClick={() => setNaming(false)}>{translate('Cancel')}</button>
        </div>
      ) : (
        <div className="gr-gap-top">
          <button type="button" className="btn" disabled={p.disabled || saving.length === 0} onClick={() => setNaming(true)}>{translate('Save these lines as a package')}</button>
        </div>
      )}
    </div>
  );
}

/** The garage's "Service packages" tab. */
export function ServicePackagesList() {
  const load = useLoad(listPackages, []);
  const act = useAction({ after: load.reload });
  return (
    <div data-package-list="">
      <p className="muted gr-intro">{translate('A package is a periodic service you sell again and again: its labour and parts, and when the next one is due. Make one from a job: put the lines on the job, then press "Save these lines as a package".')}</p>
      {act.error && <div className="error" role="alert">{act.error}</div>}
      {!load.data ? (load.error ? <div className="error" role="alert">{actionErrorText(load.cause)} <button type="button" className="btn" onClick={load.reload}>{translate('Try again')}</button></div>
        : <div className="muted">{translate('Loading…')}</div>)
        : load.data.length === 0 ? <div className="muted">{translate('No package saved yet.')}</div> : (
          <div className="gr-packages">{load.data.map((pkg) => (
            <div key={pkg.id} className="card gr-package">
              <div className="between gr-wrap">
                <strong>{pkg.name}</strong>
                <button type="button" className="btn" disabled={act.busy} onClick={() => void act.run(() => removePackage(pkg.id))}>{translate('Remove')}</button>
              </div>
              <div className="muted gr-hint">{packageSummary(pkg)}</div>
            </div>
          ))}</div>
        )}
    </div>
  );
}
