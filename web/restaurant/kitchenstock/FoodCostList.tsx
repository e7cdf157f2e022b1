// What each dish with a recipe costs at the shop's purchase prices, against its menu price, as the
// cloud works it out.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { bpsPercent, type FoodCostEntry } from './kitchenStock';

const failed = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not do that. Try again.'));

/** "Paneer tikka · no price for Ghee" and "₹63.25 / ₹200.00 / 31.6%": the dish's name and its figures. */
export function foodCostLine(e: FoodCostEntry): { name: string; figures: string } {
  const name = !e.complete && e.missing.length ? `${e.name} · ${translateWith('no price for {0}', e.missing.join(', '))}` : e.name;
  const figures = [
    e.costPaise === null ? '—' : formatMoney(e.costPaise),
    e.pricePaise === null ? '—' : formatMoney(e.pricePaise),
    e.foodCostBps === null ? '—' : bpsPercent(e.foodCostBps),
  ].join(' / ');
  return { name, figures };
}

export function FoodCostList() {
  const online = useOnline();
  const [items, setItems] = useState<FoodCostEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!online) return;
    let live = true;
    setError(null);
    tradeCalls.getRestaurantReportsFoodCost()
      .then((r) => { if (live) setItems(((r as { items?: FoodCostEntry[] } | null)?.items ?? [])); })
      .catch((e: unknown) => { if (live) { setItems([]); setError(failed(e)); } });
    return () => { live = false; };
  }, [online]);
  const title = translate('Food cost of each dish');
  return (
    <section className="kstock-section" aria-label={title}>
      <h3 className="kstock-title">{title}</h3>
      <div className="muted">{translate('Ingredient cost at your purchase prices, against the menu price. Dishes with a recipe only.')}</div>
      {!online ? <div className="notice" role="status">{translate('Needs the internet.')}</div>
        : items === null ? <SkeletonRows count={3} />
          : (
            <>
              {error && <div className="error" role="alert">{error}</div>}
              {items.length === 0 ? <div className="muted">{translate('No dish has a recipe yet.')}</div> : (
                <ul className="kstock-list kstock-costs">
                  {items.map((e) => {
                    const line = foodCostLine(e);
                    return <li key={e.productId} className="between"><span>{line.name}</span><span>{line.figures}</span></li>;
                  })}
                </ul>
              )}
            </>
          )}
    </section>
  );
}
