// What the client holds back as retention on the project's bills, and when it falls due.
import { translate, translateWith } from '../../i18n/translate';
import { percentText } from '../../shell/format';
import { FigureRow, Section, money, type ContractProject } from './parts';

export function RetentionCard({ project }: { project: ContractProject }) {
  const held = project.figures?.retentionHeldPaise ?? 0;
  if (held <= 0) return null;
  return (
    <Section title={translate('Retention')}>
      <FigureRow label={translateWith('Withheld on RA bills ({0})', percentText(project.retentionBps ?? 0))} value={money(held)} />
      <FigureRow label={translate('Released by the client')} value={money(0)} />
      <FigureRow label={translate('Still held by the client')} value={money(held)} strong figure="retention-still-held" />
      <FigureRow label={translate('Falls due on')} value={project.retentionDueOn || translate('Not set')} />
      {project.retentionDue === 'OVERDUE' && <div className="notice" style={{ fontSize: 12 }}>{translate('This retention is overdue: ask the client to release it.')}</div>}
      {project.retentionDue === 'DUE_TODAY' && <div className="notice" style={{ fontSize: 12 }}>{translate('This retention falls due today.')}</div>}
    </Section>
  );
}
