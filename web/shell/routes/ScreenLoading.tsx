// The skeleton a screen shows while its code loads; apart from the desk table so that the start
// screens can show it without loading every desk's code.
import { translate } from '../../i18n/translate';
import { SkeletonBar, SkeletonRows } from '../state/Skeleton';

export function ScreenLoading() {
  return (
    <div role="status" aria-label={translate('Loading')}>
      <SkeletonBar w={220} h={26} />
      <SkeletonBar w={340} h={12} style={{ marginTop: 10 }} />
      <div className="card" style={{ padding: 0, marginTop: 18 }}><SkeletonRows count={6} /></div>
    </div>
  );
}
