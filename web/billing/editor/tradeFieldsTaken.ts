// Whether the cloud takes trade fields for this shop: the kept answer at once, else asked once
// online. Header and line fields of a document go out only when it does.
import { useEffect, useState } from 'react';
import { tradeFieldsOn, tradeFieldsOnCached } from '../../cloud/cache/shopLookups';
import { useOnline } from '../../shell/state/hooks';

export function useTradeFieldsTaken(wanted = true): boolean {
  const online = useOnline();
  const [taken, setTaken] = useState(tradeFieldsOnCached);
  useEffect(() => {
    if (!wanted || taken || !online) return;
    let live = true;
    void tradeFieldsOn().then((on) => { if (on && live) setTaken(true); });
    return () => { live = false; };
  }, [wanted, taken, online]);
  return taken;
}
